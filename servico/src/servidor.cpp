#include "servico/src/servidor.h"

#include <algorithm>
#include <thread>

#include "comum/linha.h"
#include "comum/texto.h"
#include "servico/src/tratamento.h"

namespace nuvra::servico {

namespace {

nlohmann::json pedido_invalido() {
    return resposta_falha("pedido inválido");
}

nlohmann::json responder(const Raizes& raizes, plataforma::ConexaoLocal& conexao,
                         const plataforma::Peer& cliente) {
    auto linha = ler_linha_pedido(conexao);
    if (!linha || !utf8_valido(*linha)) return pedido_invalido();
    auto pedido = ler_pedido(*linha);
    if (!pedido) return pedido_invalido();
    return tratar_pedido(raizes, *pedido, cliente);
}

}  // namespace

Resultado<std::string> ler_linha_pedido(plataforma::ConexaoLocal& conexao) {
    std::string texto;
    char bloco[bloco_leitura];
    while (texto.size() < limite_pedido) {
        const std::size_t pedir = std::min(bloco_leitura, limite_pedido - texto.size());
        auto lidos = conexao.ler(bloco, pedir);
        if (!lidos) return std::unexpected(lidos.error());
        if (*lidos == 0) break;
        const std::string_view parte(bloco, *lidos);
        if (const auto fim = parte.find('\n'); fim != std::string_view::npos) {
            texto.append(parte.substr(0, fim + 1));
            break;
        }
        texto.append(parte);
    }
    return texto;
}

void servir_pipe(const Raizes& raizes, const std::atomic<bool>& parar,
                 const OpcoesServidor& opcoes) {
    while (!parar.load()) {
        auto escuta = plataforma::EscutaLocal::abrir(opcoes.socket);
        if (!escuta) {
            escrever_log_servico("não consegui criar o pipe");
            std::this_thread::sleep_for(std::chrono::seconds(2));
            continue;
        }
        // A stop whose wake-up came while no socket listened is seen here.
        if (parar.load()) return;
        auto aceita = escuta->aceitar();
        if (!aceita) continue;
        // The wake-up connection of a stop gets no reply.
        if (parar.load()) continue;
        // No newcomer can connect until the next bind; one queued just before is served next
        // rather than dropped.
        escuta->recusar_novas();
        std::optional<plataforma::ConexaoLocal> conexao = std::move(*aceita);
        while (conexao) {
            conexao->definir_prazo(std::chrono::steady_clock::now() + opcoes.prazo_conexao);
            const auto resposta = responder(raizes, *conexao, conexao->peer());
            // The reply has a bound of its own: a client that never reads must not hold us.
            conexao->definir_prazo(std::chrono::steady_clock::now() + opcoes.prazo_conexao);
            (void)conexao->escrever(escrever_linha(resposta));
            conexao = escuta->aceitar_pendente();
        }
    }
}

}  // namespace nuvra::servico
