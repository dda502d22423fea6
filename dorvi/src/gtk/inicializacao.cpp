#include "dorvi/src/gtk/inicializacao.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "dorvi/src/argumentos.h"
#include "dorvi/src/falha_inicio.h"
#include "dorvi/src/gtk/aplicativo_gtk.h"
#include "dorvi/src/gtk/bandeja.h"
#include "dorvi/src/gtk/janela.h"
#include "dorvi/src/preparacao.h"

namespace nuvra::dorvi {

namespace {

int ao_receber_linha(GApplication*, GApplicationCommandLine* linha, gpointer dados) {
    auto* app = static_cast<AplicativoGtk*>(dados);
    int n = 0;
    gchar** argv = g_application_command_line_get_arguments(linha, &n);
    std::vector<std::string> argumentos(argv, argv + n);
    g_strfreev(argv);
    tratar_argumentos(*app, argumentos);
    return 0;
}

struct Pendente {
    GApplication* aplicacao;
    AplicativoGtk* app;
    WebKitWebView* vista;
    GList* icones;
};

// The rest of the start, once this launch's command line has been handled: nothing in it
// changes what the window shows when it maps, and spawning the page's processes alone takes
// longer than building the window.
gboolean concluir_inicio(gpointer dados) {
    auto* p = static_cast<Pendente*>(dados);
    // The map request of a shown window goes out first.
    gdk_display_flush(gdk_display_get_default());
    carregar_pagina(p->vista);
    // This launch's command line went to tratar_argumentos before the loop ran.
    PassosShell passos{[p]() -> Resultado<void> {
        // Without a session bus the application runs alone and without a tray.
        GDBusConnection* conexao = g_application_get_dbus_connection(p->aplicacao);
        return conexao ? criar_bandeja(conexao, *p->app, p->icones) : Resultado<void>{};
    }};
    if (auto preparado = preparar_app(*p->app, passos, std::nullopt); !preparado)
        falhar_inicio(preparado.error());
    delete p;
    return G_SOURCE_REMOVE;
}

}  // namespace

void iniciar_primeira_instancia(GApplication* aplicacao) {
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* tela = std::getenv("DISPLAY");
        falhar_inicio(tela && *tela ? std::string("não foi possível abrir a tela ") + tela
                                    : "não foi possível abrir a tela");
    }
    // Everything built here lives until the process ends.
    auto* app = new AplicativoGtk();
    auto icones = carregar_icones();
    if (!icones) falhar_inicio(icones.error());
    auto janela = criar_janela(*app, *icones);
    if (!janela) falhar_inicio(janela.error());
    app->definir_janela(janela->janela, janela->vista);
    // A hidden window must not end the application.
    g_application_hold(aplicacao);
    g_signal_connect(aplicacao, "command-line", G_CALLBACK(ao_receber_linha), app);
    // This launch's command line is handled before the loop runs, so the idle comes after it.
    g_idle_add(concluir_inicio, new Pendente{aplicacao, app, janela->vista, *icones});
}

}  // namespace nuvra::dorvi
