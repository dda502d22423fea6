#include "dorvi/src/pedido.h"

#include <chrono>
#include <string>
#include <thread>

#include "comum/linha.h"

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

Resultado<nlohmann::json> enviar_pedido(const nlohmann::json& pedido) {
    const auto caminho = plataforma::caminho_socket_servico();
    auto conexao =
        abrir_com_tentativas([&] { return plataforma::conectar_local(caminho); },
                             [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
    if (!conexao) return falha(std::move(conexao.error()));
    if (auto escrito = conexao->escrever(escrever_linha(pedido)); !escrito) {
        return falha(std::move(escrito.error()));
    }
    // Up to and including the first line feed, or the end of the stream.
    std::string resposta;
    char pedaco[8192];
    for (;;) {
        auto lidos = conexao->ler(pedaco, sizeof pedaco);
        if (!lidos) return falha(std::move(lidos.error()));
        if (*lidos == 0) break;
        const std::string_view lido(pedaco, *lidos);
        if (auto fim = lido.find('\n'); fim != std::string_view::npos) {
            resposta.append(lido.substr(0, fim + 1));
            break;
        }
        resposta.append(lido);
    }
    return interpretar_resposta(resposta);
}

}  // namespace nuvra::dorvi
