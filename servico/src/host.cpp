#include "servico/src/host.h"

#include <atomic>
#include <iostream>
#include <string>
#include <vector>

#include "comum/caminho_texto.h"
#include "plataforma/servico_host.h"
#include "plataforma/socket_local.h"
#include "servico/src/raizes.h"
#include "servico/src/reabrir.h"
#include "servico/src/servidor.h"

namespace nuvra::servico {

namespace {

std::atomic<bool> parar{false};
plataforma::Despertador despertador;

void modo_console() {
    static const std::atomic<bool> nunca{false};
    static const plataforma::Despertador nunca_tocado;
    const Raizes raizes = resolver_raizes();
    std::cerr << "[nuvra-dorvi-servico] console; programas em "
              << texto_de_caminho(raizes.programas).value_or(raizes.programas.string()) << '\n'
              << std::flush;
    servir_pipe(raizes, nunca, nunca_tocado);
}

void modo_servico() {
    escrever_log_servico("serviço iniciado");
    reabrir_aplicativo();
    const Raizes raizes = resolver_raizes();
    servir_pipe(raizes, parar, despertador);
}

void ao_parar() {
    parar.exchange(true);
    // A server busy with a request sees the flag once it has answered.
    despertador.despertar();
}

}  // namespace

int iniciar_servico(const std::vector<std::string>& argumentos) {
    plataforma::fixar_mascara_de_criacao();
    plataforma::dispensar_configuracao_da_cripto();
    plataforma::recusar_escrita_alem_do_limite();
    for (std::size_t i = 1; i < argumentos.size(); ++i) {
        if (argumentos[i] == "--console") {
            modo_console();
            return 0;
        }
    }
    if (auto hospedado = plataforma::hospedar_servico(modo_servico, ao_parar); !hospedado)
        std::cerr << "erro do serviço: " << hospedado.error() << '\n';
    return 0;
}

}  // namespace nuvra::servico
