#include "dorvi/src/pedido.h"

#include <chrono>
#include <limits>
#include <string>
#include <thread>

namespace nuvra::dorvi {

Resultado<plataforma::ConexaoLocal> abrir_com_tentativas(
    const std::function<Resultado<plataforma::ConexaoLocal>()>& abrir,
    const std::function<void()>& esperar) {
    constexpr int tentativas = 101;
    for (int feitas = 1;; ++feitas) {
        auto conexao = abrir();
        if (conexao) return conexao;
        if (feitas == tentativas) return falha(std::string(texto_servico_parado));
        esperar();
    }
}

Resultado<nlohmann::json> enviar_pedido(const Pedido& pedido) {
    const auto caminho = plataforma::caminho_socket_servico();
    auto conexao =
        abrir_com_tentativas([&] { return plataforma::conectar_local(caminho); },
                             [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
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
