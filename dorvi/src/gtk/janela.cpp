#include "dorvi/src/gtk/janela.h"

#include <string>

#include "dorvi/config/aplicativo.h"
#include "dorvi/src/ativos.h"
#include "dorvi/src/gtk/ponte.h"
#include "dorvi/src/gtk/vista.h"
#include "dorvi/src/ponte.h"

namespace nuvra::dorvi {

namespace {

void servir(WebKitURISchemeRequest* pedido, gpointer) {
    auto resposta = servir_ativo(ativos_da_pagina(), webkit_uri_scheme_request_get_path(pedido));
    GBytes* bytes = g_bytes_new(resposta.corpo.data(), resposta.corpo.size());
    GInputStream* fluxo = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* r =
        webkit_uri_scheme_response_new(fluxo, static_cast<gint64>(resposta.corpo.size()));
    webkit_uri_scheme_response_set_status(r, resposta.status, nullptr);
    webkit_uri_scheme_response_set_content_type(r, resposta.tipo.c_str());
    // Given headers replace the whole set, so the content type goes in them as well.
    SoupMessageHeaders* cabecalhos = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [nome, valor] : cabecalhos_resposta(resposta))
        soup_message_headers_append(cabecalhos, nome.c_str(), valor.c_str());
    webkit_uri_scheme_response_set_http_headers(r, cabecalhos);
    webkit_uri_scheme_request_finish_with_response(pedido, r);
    g_object_unref(r);
    g_object_unref(fluxo);
    g_bytes_unref(bytes);
}

// The page never leaves our origin and never opens windows.
gboolean decidir(WebKitWebView*, WebKitPolicyDecision* decisao, WebKitPolicyDecisionType tipo,
                 gpointer) {
    if (tipo == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    if (tipo == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* acao = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decisao));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(acao));
        if (uri && da_nossa_origem(MeioPonte::webkit, uri)) return FALSE;
    }
    webkit_policy_decision_ignore(decisao);
    return TRUE;
}

gboolean ao_fechar(GtkWidget* janela, GdkEvent*, gpointer) {
    gtk_widget_hide(janela);
    return TRUE;
}

}  // namespace

Resultado<GList*> carregar_icones() {
    GList* lista = nullptr;
    for (const auto& icone : icones()) {
        GdkPixbufLoader* leitor = gdk_pixbuf_loader_new();
        if (gdk_pixbuf_loader_write(leitor, icone.dados.data(), icone.dados.size(), nullptr) &&
            gdk_pixbuf_loader_close(leitor, nullptr)) {
            if (GdkPixbuf* imagem = gdk_pixbuf_loader_get_pixbuf(leitor))
                lista = g_list_append(lista, g_object_ref(imagem));
        }
        g_object_unref(leitor);
    }
    if (!lista) return falha("ícone do app");
    return lista;
}

Resultado<Janela> criar_janela(AplicativoShell& app, GList* icones_janela) {
    WebKitWebContext* contexto = webkit_web_context_get_default();
    const std::string esquema(config::esquema);
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(contexto), esquema.c_str());
    webkit_web_context_register_uri_scheme(contexto, esquema.c_str(), servir, nullptr, nullptr);

    auto* vista = nova_vista(contexto);
    if (!vista) return falha("não foi possível criar a visão da página");
    instalar_ponte(app, vista);
    g_signal_connect(vista, "decide-policy", G_CALLBACK(decidir), nullptr);

    const auto& c = config::janela;
    auto* janela = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(janela, std::string(c.titulo).c_str());
    gtk_window_set_default_size(janela, c.largura, c.altura);
    GdkGeometry minimo{};
    minimo.min_width = c.largura_minima;
    minimo.min_height = c.altura_minima;
    gtk_window_set_geometry_hints(janela, nullptr, &minimo, GDK_HINT_MIN_SIZE);
    gtk_window_set_position(janela, GTK_WIN_POS_CENTER);
    gtk_window_set_icon_list(janela, icones_janela);
    gtk_widget_set_name(GTK_WIDGET(janela), std::string(c.rotulo).c_str());
    g_signal_connect(janela, "delete-event", G_CALLBACK(ao_fechar), nullptr);
    gtk_container_add(GTK_CONTAINER(janela), GTK_WIDGET(vista));
    gtk_widget_show(GTK_WIDGET(vista));
    return Janela{janela, vista};
}

void carregar_pagina(WebKitWebView* vista) {
    webkit_web_view_load_uri(vista, (std::string(origem_pagina(MeioPonte::webkit)) + "/").c_str());
}

}  // namespace nuvra::dorvi
