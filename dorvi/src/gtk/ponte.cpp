#include "dorvi/src/gtk/ponte.h"

#include <atomic>
#include <memory>

#include "comum/json_texto.h"
#include "dorvi/config/aplicativo.h"
#include "dorvi/src/comandos.h"
#include "dorvi/src/gtk/aplicativo_gtk.h"

namespace nuvra::dorvi {

namespace {

// Defined before the page's own scripts run; neither name can be replaced by the page. Results
// arrive as JSON text, parsed here so the page sees the keys in the order they were written; a
// failed call rejects with the failure text itself, not with an Error wrapping it.
constexpr const char* script_ponte = R"JS((() => {
  if (window.ponte) return;
  const canal = window.webkit.messageHandlers.ponte;
  const ouvintes = new Map();
  let proximo = 0;
  const invoke = (cmd, args) =>
    canal.postMessage({ cmd: String(cmd), args: args === undefined ? {} : args })
      .then((json) => JSON.parse(json), (e) => { throw (e instanceof Error) ? e.message : e; });
  const listen = (evento, funcao) => {
    const id = ++proximo;
    ouvintes.set(id, { evento: String(evento), funcao });
    return Promise.resolve(() => { ouvintes.delete(id); });
  };
  const entregar = (evento, payload) => {
    for (const { evento: nome, funcao } of [...ouvintes.values()]) {
      if (nome !== evento) continue;
      try { funcao({ event: evento, payload }); } catch (e) { console.error(e); }
    }
  };
  const fixo = { writable: false, configurable: false, enumerable: false };
  Object.defineProperty(window, '__nuvraEvento', { value: entregar, ...fixo });
  Object.defineProperty(window, 'ponte', { value: Object.freeze({ invoke, listen }), ...fixo });
})();)JS";

struct Chamada {
    WebKitScriptMessageReply* resposta;
    JSCContext* contexto;
    std::atomic<bool> respondida{false};
    ~Chamada() {
        webkit_script_message_reply_unref(resposta);
        g_object_unref(contexto);
    }
};

void responder(const std::shared_ptr<Chamada>& chamada,
               Resultado<nlohmann::ordered_json> resultado) {
    if (chamada->respondida.exchange(true)) return;
    // Serialised here, off the main thread when the answer comes from the pool.
    Resultado<std::string> texto =
        resultado ? Resultado<std::string>(texto_json(*resultado)) : falha(resultado.error());
    no_thread_principal(
        [chamada, texto = std::move(texto)] {
            if (!texto) {
                webkit_script_message_reply_return_error_message(chamada->resposta,
                                                                 texto.error().c_str());
                return;
            }
            JSCValue* valor = jsc_value_new_string(chamada->contexto, texto->c_str());
            webkit_script_message_reply_return_value(chamada->resposta, valor);
            g_object_unref(valor);
        },
        true);
}

bool da_nossa_origem(WebKitWebView* vista) {
    const char* uri = webkit_web_view_get_uri(vista);
    return uri && std::string_view(uri).starts_with(std::string(config::origem) + "/");
}

struct Ligacao {
    Aplicativo* app;
    WebKitWebView* vista;
};

gboolean ao_receber(WebKitUserContentManager*, JSCValue* valor, WebKitScriptMessageReply* resposta,
                    gpointer dados) {
    auto* ligacao = static_cast<Ligacao*>(dados);
    if (!da_nossa_origem(ligacao->vista)) {
        webkit_script_message_reply_return_error_message(resposta, "origem não permitida");
        return TRUE;
    }
    auto chamada =
        std::make_shared<Chamada>(webkit_script_message_reply_ref(resposta),
                                  JSC_CONTEXT(g_object_ref(jsc_value_get_context(valor))));
    char* texto = jsc_value_to_json(valor, 0);
    auto mensagem = nlohmann::json::parse(texto ? texto : "", nullptr, false);
    g_free(texto);
    if (!mensagem.is_object() || !mensagem.contains("cmd") || !mensagem["cmd"].is_string()) {
        responder(chamada, falha("pedido inválido"));
        return TRUE;
    }
    std::string nome = mensagem["cmd"];
    nlohmann::json argumentos = mensagem.value("args", nlohmann::json::object());
    if (!argumentos.is_object()) argumentos = nlohmann::json::object();
    tratar_comando(*ligacao->app, nome, argumentos, [chamada](Resultado<nlohmann::ordered_json> r) {
        responder(chamada, std::move(r));
    });
    return TRUE;
}

}  // namespace

std::string script_evento(std::string_view evento, const nlohmann::ordered_json& payload) {
    return "window.__nuvraEvento(" + texto_json(nlohmann::json(std::string(evento))) + ", " +
           texto_json(payload) + ");";
}

void instalar_ponte(Aplicativo& app, WebKitWebView* vista) {
    WebKitUserContentManager* gerente = webkit_web_view_get_user_content_manager(vista);
    const std::string padrao = std::string(config::origem) + "/*";
    const char* permitidos[] = {padrao.c_str(), nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(script_ponte, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, permitidos, nullptr);
    webkit_user_content_manager_add_script(gerente, script);
    webkit_user_script_unref(script);

    webkit_user_content_manager_register_script_message_handler_with_reply(gerente, "ponte",
                                                                           nullptr);
    // Lives as long as the process: the window and its page are never destroyed.
    auto* ligacao = new Ligacao{&app, vista};
    g_signal_connect(gerente, "script-message-with-reply-received::ponte", G_CALLBACK(ao_receber),
                     ligacao);
}

}  // namespace nuvra::dorvi
