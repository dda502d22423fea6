#include "dorvi/src/gtk/ponte.h"

#include <string>

#include "dorvi/src/ponte.h"

namespace nuvra::dorvi {

namespace {

struct Ligacao {
    AplicativoShell* app;
    WebKitWebView* vista;
};

void ao_receber(WebKitUserContentManager*, WebKitJavascriptResult* resultado, gpointer dados) {
    auto* ligacao = static_cast<Ligacao*>(dados);
    const char* uri = webkit_web_view_get_uri(ligacao->vista);
    if (!uri || !da_nossa_origem(MeioPonte::webkit, uri)) return;
    char* texto = jsc_value_to_json(webkit_javascript_result_get_js_value(resultado), 0);
    if (!texto) return;
    ligacao->app->receber_da_pagina(texto);
    g_free(texto);
}

}  // namespace

void instalar_ponte(AplicativoShell& app, WebKitWebView* vista) {
    WebKitUserContentManager* gerente = webkit_web_view_get_user_content_manager(vista);
    const std::string padrao = std::string(origem_pagina(MeioPonte::webkit)) + "/*";
    const char* permitidos[] = {padrao.c_str(), nullptr};
    const std::string script = script_ponte(MeioPonte::webkit);
    WebKitUserScript* injetado =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, permitidos, nullptr);
    webkit_user_content_manager_add_script(gerente, injetado);
    webkit_user_script_unref(injetado);

    // Lives as long as the process: the window and its page are never destroyed.
    auto* ligacao = new Ligacao{&app, vista};
    g_signal_connect(gerente, "script-message-received::ponte", G_CALLBACK(ao_receber), ligacao);
    webkit_user_content_manager_register_script_message_handler(gerente, "ponte");
}

}  // namespace nuvra::dorvi
