#include "servico/src/raizes.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "plataforma/processo.h"

namespace nuvra::servico {

namespace {

// A variable counts as present whenever it is set, even to the empty text.
std::optional<std::string> variavel(const char* nome) {
    const char* v = std::getenv(nome);
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

std::filesystem::path dados_do_sistema() {
    return variavel("ProgramData").value_or("/var/lib");
}

}  // namespace

Raizes resolver_raizes() {
    Raizes r;
    if (auto raiz = variavel("NUVRA_SERVICO_RAIZ")) {
        r.programas = *raiz;
    } else {
        r.programas = std::filesystem::path(variavel("ProgramFiles").value_or("/opt")) / "Nuvra";
        if (auto dados = variavel("ProgramData"))
            r.menu_iniciar = std::filesystem::path(*dados) / "applications" / "Nuvra";
        else
            r.menu_iniciar = "/usr/local/share/applications/Nuvra";
    }
    r.pasta_exe = plataforma::caminho_executavel().parent_path();
    return r;
}

std::filesystem::path pasta_dados_servico() {
    return dados_do_sistema() / "Nuvra";
}

void escrever_log_servico(std::string_view texto) {
    const auto pasta = pasta_dados_servico();
    std::error_code ec;
    std::filesystem::create_directories(pasta, ec);
    std::ofstream log(pasta / "servico.log", std::ios::binary | std::ios::app);
    if (!log) return;
    const auto segundos = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    log << (segundos < 0 ? 0 : segundos) << ' ' << texto << '\n';
}

}  // namespace nuvra::servico
