#include "servico/src/raizes.h"

#include <chrono>
#include <string>
#include <system_error>

#include "comum/caminho_texto.h"
#include "comum/instalado.h"
#include "plataforma/ambiente.h"
#include "plataforma/arquivo.h"
#include "plataforma/pasta_servico.h"
#include "plataforma/pastas.h"
#include "plataforma/processo.h"

namespace nuvra::servico {

namespace {

using plataforma::variavel_ambiente;

// The environment's text is UTF-8 on every system; taken byte for byte should it not be.
std::filesystem::path caminho_do_ambiente(const std::string& texto) {
    return caminho_de_texto(texto).value_or(std::filesystem::path(texto));
}

std::filesystem::path dados_do_sistema() {
    const auto dados = variavel_ambiente("ProgramData");
    return dados ? caminho_do_ambiente(*dados) : plataforma::pasta_dados_sistema_padrao();
}

}  // namespace

Raizes resolver_raizes() {
    Raizes r;
    // A variable counts as present whenever it is set, even to the empty text.
    if (auto raiz = variavel_ambiente("NUVRA_SERVICO_RAIZ")) {
        r.programas = caminho_do_ambiente(*raiz);
    } else {
        r.programas =
            raiz_programas(variavel_ambiente("ProgramFiles"), plataforma::pasta_programas_padrao());
        r.menu_iniciar =
            plataforma::pasta_menu_do_sistema(variavel_ambiente("ProgramData")) / "Nuvra";
    }
    r.pasta_exe = plataforma::caminho_executavel().parent_path();
    return r;
}

std::filesystem::path pasta_dados_servico() {
    return dados_do_sistema() / "Nuvra";
}

namespace {

void acrescentar_ao_log(const std::filesystem::path& pasta, std::string_view texto) {
    const auto segundos = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    // One write per line; the descriptor is never inherited by the programs the service starts.
    (void)plataforma::acrescentar_arquivo(
        pasta / "servico.log",
        std::to_string(segundos < 0 ? 0 : segundos) + ' ' + std::string(texto) + '\n');
}

}  // namespace

std::optional<std::filesystem::path> pasta_dados_confiavel() {
    const auto pasta = pasta_dados_servico();
    std::error_code ec;
    std::filesystem::create_directories(pasta.parent_path(), ec);
    auto pronta = plataforma::preparar_pasta_servico(pasta, true);
    if (!pronta) return std::nullopt;
    if (*pronta) acrescentar_ao_log(pasta, "pasta recusada e refeita: " + **pronta);
    return pasta;
}

void escrever_log_servico(std::string_view texto) {
    if (const auto pasta = pasta_dados_confiavel()) acrescentar_ao_log(*pasta, texto);
}

}  // namespace nuvra::servico
