// What the update tests add to the shared support: the real service run from a copy in the
// caixa, the stand-in over HTTPS, setup programs signed by the real minisign, and a user of
// its own for the root relaunch test.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testes/apoio/caixa.h"
#include "testes/apoio/processo.h"
#include "testes/apoio/servico_real.h"
#include "testes/apoio/servidor_dev.h"

namespace nuvra::teste {

// The real service copied into <caixa>/bin, because the app it relaunches is looked up beside
// it; its data folder is <caixa>/dados/Nuvra and its socket <caixa>/servico.sock.
class ServicoNaCaixa {
  public:
    explicit ServicoNaCaixa(const Caixa& caixa);
    // --console; or as under the service manager, which relaunches from reabrir.json first.
    void iniciar(bool como_servico = false);
    void parar() { servico_.reset(); }
    // One request line; the reply line, or nothing when the exchange failed.
    std::optional<std::string> pedir(const std::string& linha) const;
    fs::path socket() const { return caixa_ / "servico.sock"; }
    fs::path dados() const { return caixa_ / "dados" / "Nuvra"; }
    fs::path bin() const { return caixa_ / "bin"; }
    // What the service runs with, for a client that must reach it and its folders.
    Ambiente ambiente() const;

  private:
    const Caixa& caixa_;
    std::unique_ptr<Transporte> transporte_;
    std::optional<ServicoReal> servico_;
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

// The stand-in over HTTPS, serving <caixa>/servidor (publish into its atualizacao/).
class ServidorNaCaixa {
  public:
    explicit ServidorNaCaixa(const Caixa& caixa);
    const std::string& endereco() const { return servidor_.endereco(); }
    fs::path dados() const { return dados_; }
    fs::path certificado() const { return certificado_.first; }
    // {"verificacoes": n, "downloads": n} as the stand-in counted them.
    std::string contagem() const;

  private:
    // Made before the stand-in starts with them.
    fs::path dados_;
    std::pair<fs::path, fs::path> certificado_;  // {certificate, key}
    ServidorDev servidor_;
};

}  // namespace nuvra::teste
