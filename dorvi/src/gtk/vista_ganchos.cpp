// Test hooks of the GTK shell, each active only when its test variable is set; without them the
// view is the release build's. NUVRA_DORVI_TESTE_AUTOMACAO lets a WebDriver session drive the
// window's view; NUVRA_DORVI_TESTE_JS names a script to run in the page once it has loaded,
// its console output going to stdout.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "dorvi/src/gtk/vista.h"

namespace nuvra::dorvi {

namespace {

bool variavel_definida(const char* nome) {
    const char* valor = std::getenv(nome);
    return valor && *valor;
}

void permitir_automacao(WebKitWebContext* contexto, WebKitWebView* vista) {
    webkit_web_context_set_automation_allowed(contexto, TRUE);
    g_signal_connect(
        contexto, "automation-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* sessao, gpointer dados) {
            // The session drives the window's view instead of opening a browser window.
            g_signal_connect(sessao, "create-web-view",
                             G_CALLBACK(+[](WebKitAutomationSession*, gpointer v) {
                                 return static_cast<WebKitWebView*>(v);
                             }),
                             dados);
        }),
        vista);
}

void preparar_script_de_teste(WebKitWebView* vista) {
    const char* caminho = std::getenv("NUVRA_DORVI_TESTE_JS");
    if (!caminho || !*caminho) return;
    std::ifstream arquivo(caminho, std::ios::binary);
    auto* script = new std::string(std::istreambuf_iterator<char>(arquivo), {});
    webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(vista),
                                                                TRUE);
    g_signal_connect(vista, "load-changed",
                     G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent evento, gpointer dados) {
                         if (evento != WEBKIT_LOAD_FINISHED) return;
                         auto* s = static_cast<std::string*>(dados);
                         webkit_web_view_evaluate_javascript(v, s->c_str(), -1, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr);
                     }),
                     script);
}

}  // namespace

WebKitWebView* nova_vista(WebKitWebContext* contexto) {
    WebKitWebView* vista = nullptr;
    if (variavel_definida("NUVRA_DORVI_TESTE_AUTOMACAO")) {
        vista = WEBKIT_WEB_VIEW(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "is-controlled-by-automation", TRUE, nullptr));
        if (vista) permitir_automacao(contexto, vista);
    } else {
        vista = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, nullptr));
    }
    if (vista) preparar_script_de_teste(vista);
    return vista;
}

}  // namespace nuvra::dorvi
