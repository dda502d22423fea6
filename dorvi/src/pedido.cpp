#include "dorvi/src/pedido.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "comum/linha.h"

namespace nuvra::dorvi {

std::filesystem::path caminho_pipe() {
    const char* variavel = std::getenv("NUVRA_DORVI_PIPE");
    return variavel != nullptr ? variavel : "/run/nuvra-dorvi-servico.sock";
}

Resultado<plataforma::ConexaoPipe> abrir_com_tentativas(
    const std::function<Resultado<plataforma::ConexaoPipe>()>& abrir,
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
    const auto caminho = caminho_pipe();
    auto conexao =
        abrir_com_tentativas([&] { return plataforma::conectar_pipe(caminho); },
                             [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); });
    if (!conexao) return falha(std::move(conexao.error()));
    if (auto escrito = conexao->escrever(escrever_linha(pedido)); !escrito) {
        return falha(std::move(escrito.error()));
    }
    auto linha = conexao->ler_linha();
    if (!linha) return falha(std::move(linha.error()));
    return interpretar_resposta(*linha);
}

}  // namespace nuvra::dorvi
