#include "dorvi/src/gtk/aplicativo_gtk.h"

#include <cstdio>

#include <unistd.h>

namespace nuvra::dorvi {

namespace {

gboolean executar(gpointer dados) {
    (*static_cast<std::function<void()>*>(dados))();
    return G_SOURCE_REMOVE;
}

void descartar(gpointer dados) {
    delete static_cast<std::function<void()>*>(dados);
}

}  // namespace

void AplicativoGtk::definir_janela(GtkWindow* janela, WebKitWebView* vista) {
    janela_ = janela;
    vista_ = vista;
}

void AplicativoGtk::postar_no_principal(std::function<void()> tarefa) {
    g_idle_add_full(G_PRIORITY_DEFAULT, executar, new std::function<void()>(std::move(tarefa)),
                    descartar);
}

void AplicativoGtk::mostrar_agora() {
    if (!janela_) return;
    gtk_widget_show(GTK_WIDGET(janela_));
    gtk_window_deiconify(janela_);
    gtk_window_present(janela_);
}

void AplicativoGtk::entregar_a_pagina(const std::string& mensagem) {
    if (!vista_) return;
    // The bridge script defined this way in; the message is JSON, so a valid expression.
    const std::string script = "window.__nuvraPonte(" + mensagem + ");";
    webkit_web_view_evaluate_javascript(vista_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

void AplicativoGtk::encerrar(int codigo) {
    // Work in progress is not waited for: detached threads and pending replies just end.
    std::fflush(nullptr);
    _exit(codigo);
}

Resultado<void> AplicativoGtk::abrir_url(const std::string& url) {
    GError* erro = nullptr;
    if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &erro)) return {};
    std::string texto = erro->message;
    g_error_free(erro);
    return falha(std::move(texto));
}

}  // namespace nuvra::dorvi
