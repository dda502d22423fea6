// What the service's integration tests share: a sandbox folder, the real service binary started
// in it, requests over the real socket, signed catalogues and packages made by real tools.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "plataforma/socket_local.h"

namespace nuvra::teste {

namespace fs = std::filesystem;

struct Sandbox {
    fs::path raiz;
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;
};

// The real binary, with `ambiente` added to (or, for an empty optional, removed from) this
// process's environment; standard error goes to `saida_erro`.
class Servico {
  public:
    Servico(const std::vector<std::string>& argumentos,
            const std::map<std::string, std::optional<std::string>>& ambiente,
            const fs::path& saida_erro);
    ~Servico();
    Servico(const Servico&) = delete;
    Servico& operator=(const Servico&) = delete;

    void sinal(int s) const;
    // The exit status as waitpid reports it.
    int esperar();
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    bool terminou_ = false;
};

// A service in console mode inside a sandbox; `raiz_servico` sets NUVRA_SERVICO_RAIZ, otherwise
// ProgramFiles and ProgramData point into the sandbox.
struct ServicoNoSandbox {
    Sandbox sandbox;
    fs::path socket, programas, dados, menu;
    std::optional<Servico> servico;
    explicit ServicoNoSandbox(bool raiz_servico = true);
    void iniciar();
};

// Retries the connection for about 10 s, like the application's client.
std::string trocar(const fs::path& socket, std::string_view bytes);
nlohmann::json pedir(const fs::path& socket, const nlohmann::json& pedido);
void esperar_socket(const fs::path& socket);
// Retries while the server is between two listening sockets.
std::optional<plataforma::ConexaoLocal> conectar(const fs::path& socket);
// Waits until a connection is refused: the server has taken a connection and serves it.
// Probes never block; one that gets queued is served later as an empty request.
void esperar_recusa(const fs::path& socket);

struct Programa {
    std::string id, nome, versao, sha256, exe;
};
std::string manifesto(const std::vector<Programa>& programas);
// Ed25519 over prefix ‖ manifest with the development seed, unpadded base64url.
std::string assinar(std::string_view manifesto);
std::string sha256_de(const fs::path& arquivo);

nlohmann::json instalar(const fs::path& socket, const Programa& p, const fs::path& pacote);
// A signed one-entry catalogue for a package file.
nlohmann::json instalar_pacote(const fs::path& socket, const std::string& id,
                               const std::string& versao, const std::string& exe,
                               const fs::path& pacote);

std::string ler(const fs::path& arquivo);
void escrever(const fs::path& arquivo, std::string_view bytes);
// Runs a shell command; the test fails when it does not exit with 0.
void rodar(const std::string& comando);
// An archive made by Python's zipfile from the description fazer_zip.py reads.
fs::path zip_python(const fs::path& saida, const nlohmann::json& descricao);
// A deflated archive of the given files, by Python's zipfile.
fs::path zip_simples(const fs::path& saida, const std::map<std::string, std::string>& arquivos);
// Every path under `pasta`, relative, sorted; folders end with "/".
std::vector<std::string> arvore(const fs::path& pasta);
std::string falha(std::string_view texto);

}  // namespace nuvra::teste
