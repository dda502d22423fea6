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

nlohmann::json responder(const Raizes& raizes, plataforma::PedidoLocal& pedido) {
    if (!pedido.linha || !utf8_valido(*pedido.linha)) return pedido_invalido();
    auto lido = ler_pedido(*pedido.linha);
    if (!lido) return pedido_invalido();
    // Asked once the request is read: a pipe tells who sent what was read.
    return tratar_pedido(raizes, *lido, pedido.conexao.peer());
}

void responder_e_escrever(const Raizes& raizes, plataforma::PedidoLocal& pedido,
                          const OpcoesServidor& opcoes) {
    const auto resposta = responder(raizes, pedido);
    // The reply has a bound of its own: a client that never reads must not hold us.
    pedido.conexao.definir_prazo(std::chrono::steady_clock::now() + opcoes.prazo_conexao);
    (void)pedido.conexao.escrever(escrever_linha(resposta));
}

}  // namespace

void servir_pipe(const Raizes& raizes, const std::atomic<bool>& parar,
                 const plataforma::Despertador& despertador, const OpcoesServidor& opcoes) {
    std::optional<plataforma::EscutaLocal> escuta;
    for (;;) {
        if (!escuta) {
            if (parar.load()) return;
            auto nova = plataforma::EscutaLocal::abrir(opcoes.socket);
            if (nova) {
                escuta.emplace(std::move(*nova));
                continue;
            }
            escrever_log_servico(nova.error() == plataforma::falha_descritor
                                     ? plataforma::falha_descritor
                                     : "não consegui criar o pipe");
            std::this_thread::sleep_for(std::chrono::seconds(2));
            continue;
        }
        auto pedido = escuta->proximo_pedido(despertador, limite_pedido, opcoes.prazo_conexao);
        if (!pedido) {
            escuta.reset();
            continue;
        }
        // Rung, and every request read in full before the stop has been answered.
        if (!*pedido) return;
        // A request that has been read is answered, whatever the flag says meanwhile.
        responder_e_escrever(raizes, **pedido, opcoes);
        if (!escuta->admitir_novas()) escuta.reset();
        // A hand-off that got no thread of its own runs once its client has the whole answer;
        // whoever comes meanwhile waits to be served.
        (*pedido)->conexao.fechar();
        rodar_entrega_pendente();
    }
}

}  // namespace nuvra::servico
