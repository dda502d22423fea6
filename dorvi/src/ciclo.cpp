#include "dorvi/src/ciclo.h"

#include <string>
#include <thread>

#include "comum/regras.h"
#include "dorvi/src/autoatualizar.h"
#include "dorvi/src/catalogo_servidor.h"
#include "dorvi/src/conta.h"
#include "dorvi/src/dados.h"
#include "dorvi/src/eventos.h"
#include "dorvi/src/instalacao.h"
#include "dorvi/src/instalados.h"
#include "plataforma/thread.h"

namespace nuvra::dorvi {

OperacoesCiclo operacoes_do_ciclo(Aplicativo& app) {
    return {
        .autoatualizar = [&app] { return autoatualizar(app); },
        .tem_acesso = [] { return ler_acesso().has_value(); },
        .buscar_catalogo = [] { return buscar_catalogo(); },
        .ler_instalado = [](std::string_view id) { return ler_instalado(id); },
        .baixar_e_instalar = [&app](const AppCatalogo& e) { return baixar_e_instalar(app, e); },
        .escrever_log = [](std::string_view texto) { escrever_log(texto); },
    };
}

void rodar_ciclo(Aplicativo& app, const OperacoesCiclo& op) {
    if (auto r = op.autoatualizar(); !r) op.escrever_log("atualizar o Dorvi: " + r.error());
    if (!op.tem_acesso()) return;
    auto catalogo = op.buscar_catalogo();
    if (!catalogo) return;
    const auto entradas = guardar_catalogo(app.estado(), std::move(*catalogo));
    for (const auto& entrada : entradas) {
        auto instalado = op.ler_instalado(entrada.id);
        if (!instalado || instalado->fixada) continue;
        if (!versao_mais_nova(entrada.versao, instalado->versao)) continue;
        if (auto r = op.baixar_e_instalar(entrada); r) {
            emitir_atualizado(app, entrada.id);
        } else {
            op.escrever_log("atualizar " + entrada.id + ": " + r.error());
        }
    }
}

void vigiar_atualizacoes(Aplicativo& app) {
    const auto operacoes = operacoes_do_ciclo(app);
    for (;;) {
        // Nothing may end the thread: a fault only cuts this cycle short.
        try {
            rodar_ciclo(app, operacoes);
        } catch (...) {
        }
        std::this_thread::sleep_for(pausa_entre_ciclos);
    }
}

Resultado<void> iniciar_ciclo(Aplicativo& app) {
    return plataforma::iniciar_thread_destacada([&app] { vigiar_atualizacoes(app); },
                                                2 * 1024 * 1024);
}

}  // namespace nuvra::dorvi
