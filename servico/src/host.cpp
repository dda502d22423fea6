#include "servico/src/host.h"

#include <atomic>
#include <iostream>
#include <string_view>

#include "plataforma/servico_host.h"
#include "plataforma/socket_local.h"
#include "servico/src/raizes.h"
#include "servico/src/reabrir.h"
#include "servico/src/servidor.h"

namespace nuvra::servico {

namespace {

std::atomic<bool> parar{false};

void modo_console() {
    static const std::atomic<bool> nunca{false};
    const Raizes raizes = resolver_raizes();
    std::cerr << "[nuvra-dorvi-servico] console; programas em " << raizes.programas.string() << '\n'
              << std::flush;
    servir_pipe(raizes, nunca);
}

void modo_servico() {
    auto sinal = plataforma::esperar_sinal_de_parada([] {
        parar.exchange(true);
        // Only wakes a server that waits for a client; a failure means none waits.
        (void)plataforma::conectar_local(plataforma::caminho_socket_servico());
    });
    plataforma::avisar_pronto();
    escrever_log_servico("serviço iniciado");
    reabrir_aplicativo();
    {
        const Raizes raizes = resolver_raizes();
        servir_pipe(raizes, parar);
    }
    sinal.join();
}

}  // namespace

int iniciar_servico(int argc, char** argv) {
    plataforma::fixar_mascara_de_criacao();
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--console") {
            modo_console();
            return 0;
        }
    }
    if (!plataforma::sob_gerente_de_servicos()) {
        std::cerr << "erro do serviço: não iniciado pelo gerente de serviços (NOTIFY_SOCKET "
                     "ausente); use --console para rodar em primeiro plano\n";
        return 0;
    }
    modo_servico();
    return 0;
}

}  // namespace nuvra::servico
