#include "dorvi/src/gtk/aplicativo_gtk.h"

#include <cstdio>

#include <unistd.h>

#include "dorvi/src/gtk/ponte.h"

namespace nuvra::dorvi {

namespace {

std::thread::id thread_principal;

gboolean executar(gpointer dados) {
    (*static_cast<std::function<void()>*>(dados))();
    return G_SOURCE_REMOVE;
}

void descartar(gpointer dados) {
    delete static_cast<std::function<void()>*>(dados);
}

}  // namespace

void no_thread_principal(std::function<void()> tarefa, bool ja_se_possivel) {
    if (ja_se_possivel && std::this_thread::get_id() == thread_principal) {
        tarefa();
        return;
    }
    g_idle_add_full(G_PRIORITY_DEFAULT, executar, new std::function<void()>(std::move(tarefa)),
                    descartar);
}

AplicativoGtk::AplicativoGtk() {
    thread_principal = std::this_thread::get_id();
}

void AplicativoGtk::definir_janela(GtkWindow* janela, WebKitWebView* vista) {
    janela_ = janela;
    vista_ = vista;
}

Resultado<void> AplicativoGtk::emitir(std::string_view evento, nlohmann::ordered_json payload) {
    auto script = script_evento(evento, payload);
    no_thread_principal(
        [this, script = std::move(script)] {
            if (vista_)
                webkit_web_view_evaluate_javascript(vista_, script.c_str(), -1, nullptr, nullptr,
                                                    nullptr, nullptr, nullptr);
        },
        true);
    return {};
}

void AplicativoGtk::mostrar_janela() {
    no_thread_principal(
        [this] {
            if (!janela_) return;
            gtk_widget_show(GTK_WIDGET(janela_));
            gtk_window_deiconify(janela_);
            gtk_window_present(janela_);
        },
        true);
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

void AplicativoGtk::no_principal(std::function<void()> tarefa) {
    no_thread_principal(std::move(tarefa), false);
}

}  // namespace nuvra::dorvi
