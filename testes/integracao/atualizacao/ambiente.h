// What the update tests stand up: a sandbox folder, processes started and stopped by id, the
// real service binary in the sandbox, and signed setup programs made with the real minisign.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nuvra::teste {

namespace fs = std::filesystem;

using Ambiente = std::vector<std::pair<std::string, std::string>>;

// A fresh folder under the temporary folder, traversable by every user, removed at the end.
class Caixa {
  public:
    Caixa();
    ~Caixa();
    Caixa(const Caixa&) = delete;
    Caixa& operator=(const Caixa&) = delete;
    const fs::path& raiz() const { return raiz_; }
    fs::path operator/(const fs::path& p) const { return raiz_ / p; }

  private:
    fs::path raiz_;
};

// A child process; stopped (SIGTERM, then SIGKILL) and reaped when the object goes.
class Processo {
  public:
    Processo() = default;
    Processo(pid_t pid, int saida) : pid_(pid), saida_(saida) {}
    Processo(Processo&& o) noexcept { *this = std::move(o); }
    Processo& operator=(Processo&& o) noexcept;
    ~Processo() { parar(); }
    // One line of the child's standard output (without the line feed); empty at its end.
    std::string ler_linha();
    void parar();
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int saida_ = -1;
};

// `ambiente` is added to this process's environment, replacing variables of the same name.
Processo iniciar(const std::vector<std::string>& argv, const Ambiente& ambiente);

struct Saida {
    int codigo = -1;
    std::string texto;  // standard output and error together
};
Saida rodar(const std::vector<std::string>& argv, const Ambiente& ambiente = {});

bool esperar_ate(const std::function<bool()>& condicao,
                 std::chrono::seconds limite = std::chrono::seconds(60));

std::string ler_arquivo(const fs::path& caminho);
void gravar_arquivo(const fs::path& caminho, std::string_view bytes, unsigned modo = 0644);
std::string base64(std::string_view bytes);

// The real service, copied into <caixa>/bin so that the app it relaunches is looked up there;
// its data folder is <caixa>/dados/Nuvra and its socket <caixa>/servico.sock.
class ServicoNaCaixa {
  public:
    explicit ServicoNaCaixa(const Caixa& caixa);
    // --console; or as under the service manager, which relaunches from reabrir.json first.
    void iniciar(bool como_servico = false);
    void parar() { processo_.parar(); }
    // One request line; the reply line parsed, or nothing when the exchange failed.
    std::optional<std::string> pedir(const std::string& linha) const;
    fs::path socket() const { return caixa_ / "servico.sock"; }
    fs::path dados() const { return caixa_ / "dados" / "Nuvra"; }
    fs::path bin() const { return caixa_ / "bin"; }
    Ambiente ambiente() const;

  private:
    const Caixa& caixa_;
    Processo processo_;
};

// A setup program and its signatures, made in the caixa with minisign.
struct Assinado {
    fs::path programa;
    std::string assinatura;  // base64 of the signature file, as the manifest carries it
};
// Signs with the development key unless another secret-key file is given.
Assinado assinar(const fs::path& programa, const std::vector<std::string>& opcoes = {},
                 std::optional<fs::path> chave = std::nullopt);
// A new unencrypted key pair: the secret-key file.
fs::path gerar_chave(const fs::path& pasta);
// The signature text with one byte of its trusted comment changed.
std::string mudar_comentario_confiavel(const std::string& assinatura);

// A system user made for one test (root only) with its runtime folder /run/user/<uid>.
class UsuarioDeTeste {
  public:
    UsuarioDeTeste();
    ~UsuarioDeTeste();
    UsuarioDeTeste(const UsuarioDeTeste&) = delete;
    UsuarioDeTeste& operator=(const UsuarioDeTeste&) = delete;
    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }
    // argv run as this user.
    std::vector<std::string> como(std::vector<std::string> argv) const;

  private:
    std::string nome_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool criou_run_user_ = false;
};

// The server stand-in over HTTPS, serving <caixa>/servidor (publish into its atualizacao/).
class ServidorNaCaixa {
  public:
    explicit ServidorNaCaixa(const Caixa& caixa);
    std::string endereco() const { return "https://127.0.0.1:" + std::to_string(porta_); }
    fs::path dados() const { return dados_; }
    fs::path certificado() const { return certificado_; }
    // {"verificacoes": n, "downloads": n} as the stand-in counted them.
    std::string contagem() const;

  private:
    fs::path dados_, certificado_;
    int porta_ = 0;
    Processo processo_;
};

// A self-signed certificate for 127.0.0.1: {certificate, key}.
std::pair<fs::path, fs::path> gerar_certificado(const fs::path& pasta);

}  // namespace nuvra::teste
