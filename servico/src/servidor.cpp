#include "servico/src/servidor.h"

#include <thread>

#include "base/texto.h"
#include "comum/protocolo.h"
#include "servico/src/atualizacao.h"
#include "servico/src/tratamento.h"

namespace nuvra::servico {

namespace {

nlohmann::json pedido_invalido() {
    return resposta_falha("pedido inválido");
}

nlohmann::json responder(const Raizes& raizes, plataforma::ConexaoLocal& conexao) {
    auto linha = ler_linha(conexao, limite_pedido);
    if (!linha || !utf8_valido(*linha)) return pedido_invalido();
    auto pedido = ler_pedido(*linha);
    if (!pedido) return pedido_invalido();
    // Asked once the request is read: a pipe tells who sent what was read.
    return tratar_pedido(raizes, *pedido, conexao.peer());
}

void atender(const Raizes& raizes, plataforma::ConexaoLocal& conexao,
             const OpcoesServidor& opcoes) {
    conexao.definir_prazo(std::chrono::steady_clock::now() + opcoes.prazo_conexao);
    const auto resposta = responder(raizes, conexao);
    // The reply has a bound of its own: a client that never reads must not hold us.
    conexao.definir_prazo(std::chrono::steady_clock::now() + opcoes.prazo_conexao);
    (void)conexao.escrever(escrever_linha(resposta));
    conexao.concluir();
}

}  // namespace

void servir_pipe(const Raizes& raizes, const std::atomic<bool>& parar,
                 const OpcoesServidor& opcoes) {
    std::optional<plataforma::EscutaLocal> escuta;
    const auto escutar = [&] {
        escuta.reset();
        auto nova = plataforma::EscutaLocal::abrir(opcoes.socket);
        if (nova) {
            escuta.emplace(std::move(*nova));
            return;
        }
        escrever_log_servico(nova.error() == plataforma::falha_descritor
                                 ? plataforma::falha_descritor
                                 : "não consegui criar o pipe");
        std::this_thread::sleep_for(std::chrono::seconds(2));
    };
    while (!parar.load()) {
        // After every bind the flag is read again: a stop whose wake-up found no socket
        // listening is seen here.
        if (!escuta) {
            escutar();
            continue;
        }
        auto aceita = escuta->aceitar();
        if (!aceita) {
            escuta.reset();
            continue;
        }
        // The wake-up connection of a stop gets no reply.
        if (parar.load()) continue;
        // No newcomer can connect until the answer is complete; one queued just before is
        // served next rather than dropped.
        escuta->recusar_novas();
        plataforma::ConexaoLocal conexao = std::move(*aceita);
        for (;;) {
            atender(raizes, conexao, opcoes);
            auto proxima = escuta->aceitar_pendente();
            if (!proxima) break;
            conexao = std::move(*proxima);
        }
        // The answer is complete; the socket takes connections again before this client sees
        // the end of the stream, so its next request finds it at once.
        if (!escuta->admitir_novas()) {
            escuta.reset();
            if (!parar.load()) escutar();
        }
        // A hand-off that got no thread of its own runs once its client has the whole answer;
        // whoever comes meanwhile waits to be served.
        conexao.fechar();
        rodar_entrega_pendente();
    }
}

}  // namespace nuvra::servico
