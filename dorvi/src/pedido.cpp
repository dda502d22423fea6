#include "dorvi/src/pedido.h"

#include <chrono>
#include <limits>
#include <string>
#include <thread>

namespace nuvra::dorvi {

Resultado<plataforma::ConexaoLocal> abrir_com_tentativas(
    const std::function<Resultado<plataforma::ConexaoLocal>()>& abrir,
    const std::function<void()>& esperar) {
    for (int feitas = 1;; ++feitas) {
        auto conexao = abrir();
        if (conexao) return conexao;
        if (feitas == plataforma::tentativas_conexao)
            return falha(std::string(texto_servico_parado));
        esperar();
    }
}

Resultado<nlohmann::json> enviar_pedido(const Pedido& pedido) {
    const auto caminho = plataforma::caminho_socket_servico();
    // Only the service is told anything: a server of the name that is not the system's own
    // counts as a failed open, and the request is never written to it.
    const auto abrir = [&]() -> Resultado<plataforma::ConexaoLocal> {
        auto conexao = plataforma::conectar_local(caminho);
        if (conexao && !plataforma::servido_pelo_sistema(*conexao))
            return falha(std::string(texto_servico_parado));
        return conexao;
    };
    auto conexao = abrir_com_tentativas(
        abrir, [] { std::this_thread::sleep_for(plataforma::intervalo_tentativas); });
    if (!conexao) return falha(std::move(conexao.error()));
    if (auto escrito = conexao->escrever(escrever_linha(valor_pedido(pedido))); !escrito) {
        return falha(std::move(escrito.error()));
    }
    // The service's replies are small: the client sets no bound of its own.
    auto resposta = ler_linha(*conexao, std::numeric_limits<std::size_t>::max());
    if (!resposta) return falha(std::move(resposta.error()));
    return interpretar_resposta(*resposta);
}

}  // namespace nuvra::dorvi
