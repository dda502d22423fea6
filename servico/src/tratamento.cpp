#include "servico/src/tratamento.h"

#include <type_traits>

#include "comum/instalado.h"
#include "servico/src/atualizacao.h"
#include "servico/src/versoes.h"

namespace nuvra::servico {

namespace {

nlohmann::json valor_do_registro(const Instalado& registro) {
    try {
        return instalado_para_valor(registro);
    } catch (const std::exception&) {
        return nullptr;
    }
}

nlohmann::json resposta(const Resultado<Instalado>& r) {
    return r ? resposta_sucesso(valor_do_registro(*r)) : resposta_falha(r.error());
}

nlohmann::json resposta(const Resultado<void>& r) {
    return r ? resposta_sucesso(nullptr) : resposta_falha(r.error());
}

nlohmann::json resposta(const Resultado<std::string>& r) {
    return r ? resposta_sucesso(*r) : resposta_falha(r.error());
}

}  // namespace

nlohmann::json tratar_pedido(const Raizes& raizes, const Pedido& pedido,
                             const plataforma::Peer& cliente) {
    return std::visit(
        [&](const auto& p) -> nlohmann::json {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, Ping>) {
                return resposta_sucesso({{"versao", versao_servico}});
            } else if constexpr (std::is_same_v<T, Instalar>) {
                return resposta(instalar_programa(raizes, p, cliente));
            } else if constexpr (std::is_same_v<T, Voltar>) {
                return resposta(voltar_versao(raizes, p.id));
            } else if constexpr (std::is_same_v<T, Desinstalar>) {
                return resposta(desinstalar_programa(raizes, p.id));
            } else {
                return resposta(tratar_atualizar_dorvi(p.arquivo, p.assinatura, cliente));
            }
        },
        pedido);
}

}  // namespace nuvra::servico
