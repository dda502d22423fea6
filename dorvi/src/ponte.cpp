#include "dorvi/src/ponte.h"

#include <atomic>
#include <memory>

#include "comum/json_texto.h"
#include "dorvi/config/aplicativo.h"
#include "dorvi/src/comandos.h"

namespace nuvra::dorvi {

// ponte.js, embedded at build time.
extern const std::string_view texto_ponte_js;

std::string_view origem_pagina(MeioPonte meio) {
    return meio == MeioPonte::webkit ? config::origem : config::origem_webview2;
}

bool da_nossa_origem(MeioPonte meio, std::string_view endereco) {
    const std::string_view origem = origem_pagina(meio);
    return endereco.starts_with(origem) && endereco.substr(origem.size()).starts_with('/');
}

std::string script_ponte(MeioPonte meio) {
    const char* nome = meio == MeioPonte::webkit ? "'webkit'" : "'webview2'";
    return "(" + std::string(texto_ponte_js) + ")(" + nome + ");";
}

void atender_mensagem(Aplicativo& app, std::string_view mensagem,
                      std::function<void(std::string)> responder) {
    const auto valor = nlohmann::json::parse(mensagem, nullptr, false);
    if (!valor.is_object() || !valor.contains("id") || !valor["id"].is_number()) return;
    // The id goes back as it came, whatever number the page chose.
    const nlohmann::json id = valor["id"];
    auto respondida = std::make_shared<std::atomic<bool>>(false);
    auto responder_uma_vez = [id, respondida, responder = std::move(responder)](
                                 Resultado<nlohmann::ordered_json> resultado) {
        if (respondida->exchange(true)) return;
        nlohmann::ordered_json resposta;
        resposta["id"] = id;
        resposta["ok"] = resultado.has_value();
        if (resultado)
            resposta["valor"] = std::move(*resultado);
        else
            resposta["erro"] = resultado.error();
        responder(texto_json(resposta));
    };
    if (!valor.contains("cmd") || !valor["cmd"].is_string()) {
        responder_uma_vez(falha("pedido inválido"));
        return;
    }
    nlohmann::json argumentos = valor.value("args", nlohmann::json::object());
    if (!argumentos.is_object()) argumentos = nlohmann::json::object();
    tratar_comando(app, valor["cmd"].get<std::string>(), argumentos, std::move(responder_uma_vez));
}

std::string mensagem_evento(std::string_view evento, const nlohmann::ordered_json& payload) {
    nlohmann::ordered_json mensagem;
    mensagem["evento"] = std::string(evento);
    mensagem["payload"] = payload;
    return texto_json(mensagem);
}

}  // namespace nuvra::dorvi
