#include "dorvi/src/gtk/automacao.h"

#include <cstdlib>

namespace nuvra::dorvi {

bool automacao_pedida() {
    const char* valor = std::getenv("NUVRA_DORVI_TESTE_AUTOMACAO");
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

}  // namespace nuvra::dorvi
