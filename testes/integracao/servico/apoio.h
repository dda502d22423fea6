// What the service's integration tests add to the shared support: the real service in a caixa
// with the folders these tests look at, requests over the real socket, signed catalogues and
// packages made by real tools.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "plataforma/socket_local.h"
#include "testes/apoio/caixa.h"
#include "testes/apoio/pacotes.h"
#include "testes/apoio/servico_real.h"

namespace nuvra::teste {

namespace fs = std::filesystem;

// The real binary with `argumentos` of the test's own, with `ambiente` on top of this process's
// environment; standard error goes to `saida_erro`.
class Servico : public Processo {
  public:
    Servico(const std::vector<std::string>& argumentos, const Ambiente& ambiente,
            const fs::path& saida_erro);
};

// A service in console mode inside a caixa, reached through the transport the run chose
// (transporte_escolhido): `socket` is its address; `raiz_servico` sets NUVRA_SERVICO_RAIZ,
// otherwise ProgramFiles and ProgramData point into the caixa.
struct ServicoNaCaixa {
    Caixa caixa;
    fs::path socket, programas, dados, menu;
    std::unique_ptr<Transporte> transporte;
    std::optional<ServicoReal> servico;
    explicit ServicoNaCaixa(bool raiz_servico = true);
    ~ServicoNaCaixa();
    ServicoNaCaixa(const ServicoNaCaixa&) = delete;
    ServicoNaCaixa& operator=(const ServicoNaCaixa&) = delete;
    // A file of the caixa as the service names it.
    std::string caminho(const fs::path& arquivo) const;
    // Starts it again (after a crash the test caused), waiting until it takes connections.
    void iniciar();
    // True when the service under test is the Windows build, reached through its named pipe:
    // its folders hold names by Windows' rules.
    bool windows() const;
};

// Retries the connection for about 10 s, like the application's client.
std::string trocar(const fs::path& socket, std::string_view bytes);
nlohmann::json pedir(const fs::path& socket, const nlohmann::json& pedido);
void esperar_socket(const fs::path& socket);
// Retries while the server is not yet listening.
std::optional<plataforma::ConexaoLocal> conectar(const fs::path& socket);

struct Programa {
    std::string id, nome, versao, sha256, exe;
};
std::string manifesto(const std::vector<Programa>& programas);
// Ed25519 over prefix ‖ manifest with the development seed, unpadded base64url.
std::string assinar(std::string_view manifesto);

// A file of this machine as the service at `socket` names it.
std::string caminho_para(const fs::path& socket, const fs::path& arquivo);
nlohmann::json instalar(const fs::path& socket, const Programa& p, const fs::path& pacote);
// A signed one-entry catalogue for a package file.
nlohmann::json instalar_pacote(const fs::path& socket, const std::string& id,
                               const std::string& versao, const std::string& exe,
                               const fs::path& pacote);

// Runs a shell command; the test fails when it does not exit with 0.
void rodar(const std::string& comando);
// Every path under `pasta`, relative, sorted; folders end with "/".
std::vector<std::string> arvore(const fs::path& pasta);
std::string falha(std::string_view texto);

}  // namespace nuvra::teste
