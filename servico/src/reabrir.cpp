#include "servico/src/reabrir.h"

#include <system_error>

#include "base/texto.h"
#include "comum/json_estrito.h"
#include "plataforma/arquivo.h"
#include "plataforma/pasta_servico.h"
#include "plataforma/processo.h"
#include "plataforma/sessao.h"
#include "servico/src/atalho.h"
#include "servico/src/raizes.h"

namespace nuvra::servico {
namespace {

constexpr std::uint64_t maior_reabertura = 1 << 20;

}  // namespace

std::string texto_reabertura(std::uint32_t sessao) {
    return "{\"sessao\":" + std::to_string(sessao) + "}";
}

std::optional<std::uint32_t> ler_reabertura(std::string_view texto) {
    auto valor = ler_json_estrito(texto, 128);
    if (!valor || valor->tipo != ValorJson::Tipo::objeto) return std::nullopt;
    const ValorJson* sessao = nullptr;
    // A repeated key: the last one counts.
    for (const auto& [chave, membro] : valor->membros) {
        if (chave == "sessao") sessao = &membro;
    }
    if (!sessao || sessao->tipo != ValorJson::Tipo::numero ||
        sessao->numero != ValorJson::Numero::sem_sinal) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(sessao->sem_sinal);
}

std::filesystem::path caminho_reabertura() {
    return pasta_dados_servico() / "reabrir.json";
}

void reabrir_aplicativo() {
    const auto dados = pasta_dados_confiavel();
    if (!dados) return;
    const auto caminho = *dados / "reabrir.json";
    std::error_code ec;
    // Only a record the service wrote itself names a session to start the application in.
    if (std::filesystem::exists(std::filesystem::symlink_status(caminho, ec)) &&
        !plataforma::arquivo_do_servico(caminho)) {
        std::filesystem::remove(caminho, ec);
        escrever_log_servico("reabrir.json recusado");
        return;
    }
    auto lido = plataforma::ler_arquivo_regular(caminho, maior_reabertura);
    if (!lido || !utf8_valido(lido->vista())) return;
    // Deleted before acting, so one record relaunches at most once.
    std::filesystem::remove(caminho, ec);
    auto sessao = ler_reabertura(lido->vista());
    if (!sessao) return;

    const auto aplicativo =
        resolver_raizes().pasta_exe / plataforma::nome_de_executavel(nome_aplicativo);
    if (!plataforma::usuario_na_sessao(*sessao)) {
        escrever_log_servico("sem usuário na sessão para reabrir o Dorvi");
        return;
    }
    if (!plataforma::iniciar_na_sessao(*sessao, aplicativo, {"--bandeja"})) {
        escrever_log_servico("não consegui reabrir o Dorvi");
    }
}

}  // namespace nuvra::servico
