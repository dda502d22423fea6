#include "dorvi/src/eventos.h"

#include <nlohmann/json.hpp>

namespace nuvra::dorvi {

namespace {

// Ids come from the catalogue or the command line; a stray byte must not stop the event.
std::string texto_json(const nlohmann::ordered_json& valor) {
    return valor.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::string payload_progresso(const Progresso& progresso) {
    nlohmann::ordered_json valor;
    valor["id"] = progresso.id;
    valor["baixado"] = progresso.baixado;
    valor["total"] = progresso.total;
    valor["fase"] = progresso.fase;
    return texto_json(valor);
}

Resultado<void> emitir_progresso(Aplicativo& app, Progresso progresso) {
    return app.emitir("progresso", payload_progresso(progresso));
}

Resultado<void> emitir_atualizado(Aplicativo& app, std::string_view id) {
    return app.emitir("atualizado", texto_json(id));
}

Resultado<void> emitir_pedido_abrir(Aplicativo& app, std::string_view id) {
    nlohmann::ordered_json valor;
    valor["id"] = id;
    valor["tipo"] = "abrir";
    return app.emitir("pedido", texto_json(valor));
}

}  // namespace nuvra::dorvi
