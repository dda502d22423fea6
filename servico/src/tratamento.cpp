#include "servico/src/tratamento.h"

#include <system_error>
#include <type_traits>

#include "comum/catalogo.h"
#include "comum/configuracao.h"
#include "comum/instalado.h"
#include "comum/regras.h"
#include "comum/sha256.h"
#include "servico/src/atalho.h"
#include "servico/src/atualizacao.h"
#include "servico/src/pacote.h"
#include "servico/src/registro.h"

namespace nuvra::servico {

namespace {

constexpr std::uint64_t tamanho_maximo_pacote = 4'294'967'296;

nlohmann::json valor_do_registro(const Instalado& registro) {
    try {
        return instalado_para_valor(registro);
    } catch (const std::exception&) {
        return nullptr;
    }
}

nlohmann::json instalar(const Raizes& raizes, const Instalar& pedido) {
    auto apps = verificar_catalogo(pedido.manifesto, pedido.assinatura);
    if (!apps) return resposta_falha(apps.error());
    const auto entrada = std::ranges::find(*apps, pedido.id, &AppCatalogo::id);
    if (entrada == apps->end()) return resposta_falha("Programa não está no catálogo.");
    Sha256 digest;
    auto pacote = ler_arquivo(pedido.arquivo, [&](std::string_view p) { digest.acrescentar(p); });
    if (!pacote) return resposta_falha(pacote.error());
    if (!digest_confere(digest.hex(), entrada->sha256))
        return resposta_falha("O arquivo não confere com o catálogo. Nada foi instalado.");
    auto registro = instalar_pacote(raizes.programas, *entrada, pacote->vista());
    if (!registro) return resposta_falha(registro.error());
    criar_atalho(raizes, entrada->id, entrada->nome);
    return resposta_sucesso(valor_do_registro(*registro));
}

nlohmann::json voltar(const Raizes& raizes, const Voltar& pedido) {
    if (!id_valido(pedido.id)) return resposta_falha("Programa inválido.");
    const auto pasta = raizes.programas / pedido.id;
    const auto texto = texto_atual_json_da_pasta(pasta);
    if (!texto) return resposta_falha("Não instalado.");
    auto atual = instalado_de_texto(*texto);
    if (!atual) return resposta_falha(atual.error());
    if (!atual->anterior) return resposta_falha("Não há versão anterior guardada.");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(pasta / *atual->anterior / caminho_exe(atual->exe), ec))
        return resposta_falha("A versão anterior não está mais no computador.");
    const Instalado novo{*atual->anterior, atual->exe, atual->versao, true};
    if (auto gravado = gravar_instalado(pasta, novo); !gravado)
        return resposta_falha(gravado.error());
    return resposta_sucesso(valor_do_registro(novo));
}

nlohmann::json desinstalar(const Raizes& raizes, const Desinstalar& pedido) {
    if (!id_valido(pedido.id)) return resposta_falha("Programa inválido.");
    std::error_code ec;
    const auto removidos = std::filesystem::remove_all(raizes.programas / pedido.id, ec);
    if (ec || removidos == 0)
        return resposta_falha("Não consegui remover. Feche o programa e tente de novo.");
    remover_atalhos(raizes, pedido.id);
    return resposta_sucesso(nullptr);
}

}  // namespace

nlohmann::json resposta_falha(std::string erro) {
    return {{"ok", false}, {"erro", std::move(erro)}};
}

nlohmann::json resposta_sucesso(nlohmann::json resultado) {
    return {{"ok", true}, {"resultado", std::move(resultado)}};
}

nlohmann::json tratar_pedido(const Raizes& raizes, const Pedido& pedido,
                             const plataforma::Peer& cliente) {
    return std::visit(
        [&](const auto& p) -> nlohmann::json {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, Ping>) {
                return resposta_sucesso({{"versao", config::versao_servico}});
            } else if constexpr (std::is_same_v<T, Instalar>) {
                return instalar(raizes, p);
            } else if constexpr (std::is_same_v<T, Voltar>) {
                return voltar(raizes, p);
            } else if constexpr (std::is_same_v<T, Desinstalar>) {
                return desinstalar(raizes, p);
            } else {
                auto texto = tratar_atualizar_dorvi(p.arquivo, p.assinatura, cliente);
                if (!texto) return resposta_falha(texto.error());
                return resposta_sucesso(*texto);
            }
        },
        pedido);
}

Resultado<plataforma::Bytes> ler_arquivo(const std::filesystem::path& caminho,
                                         const std::function<void(std::string_view)>& em_ordem) {
    auto bytes = plataforma::ler_arquivo_regular(caminho, tamanho_maximo_pacote, em_ordem);
    if (bytes) return std::move(*bytes);
    switch (bytes.error()) {
        case plataforma::FalhaLeitura::nao_encontrado:
            return falha("Arquivo não encontrado.");
        case plataforma::FalhaLeitura::invalido:
            return falha("Arquivo inválido.");
        default:
            return falha("Não consegui ler o arquivo.");
    }
}

}  // namespace nuvra::servico
