#include "base/texto.h"
#include "comum/json_texto.h"
#include "comum/protocolo.h"

namespace nuvra {

std::string escrever_linha(const nlohmann::json& valor) {
    return texto_json(valor) + "\n";
}

nlohmann::json resposta_falha(std::string erro) {
    return {{"ok", false}, {"erro", std::move(erro)}};
}

nlohmann::json resposta_sucesso(nlohmann::json resultado) {
    return {{"ok", true}, {"resultado", std::move(resultado)}};
}

Resultado<nlohmann::json> interpretar_resposta(std::string_view bytes) {
    if (!utf8_valido(bytes)) return falha(std::string(texto_utf8_invalido));
    // The parser would skip a byte-order mark silently and stop at a NUL byte as if the text
    // ended there; neither belongs in a reply.
    if (bytes.starts_with("\xEF\xBB\xBF") || bytes.find('\0') != std::string_view::npos)
        return falha(std::string(texto_resposta_invalida));
    const auto resposta = nlohmann::json::parse(bytes, nullptr, false);
    if (resposta.is_discarded()) return falha(std::string(texto_resposta_invalida));

    if (resposta.is_object()) {
        const auto ok = resposta.find("ok");
        if (ok != resposta.end() && ok->is_boolean() && ok->get<bool>()) {
            const auto resultado = resposta.find("resultado");
            return resultado == resposta.end() ? nlohmann::json() : *resultado;
        }
        const auto erro = resposta.find("erro");
        if (erro != resposta.end() && erro->is_string()) return falha(erro->get<std::string>());
    }
    return falha(std::string(texto_erro_no_servico));
}

}  // namespace nuvra
