#include "dorvi/src/eventos.h"

namespace nuvra::dorvi {

nlohmann::ordered_json payload_progresso(const Progresso& progresso) {
    nlohmann::ordered_json valor;
    valor["id"] = progresso.id;
    valor["baixado"] = progresso.baixado;
    valor["total"] = progresso.total;
    valor["fase"] = progresso.fase;
    return valor;
}

void emitir_progresso(Aplicativo& app, Progresso progresso) {
    app.emitir("progresso", payload_progresso(progresso));
}

void emitir_atualizado(Aplicativo& app, std::string_view id) {
    app.emitir("atualizado", std::string(id));
}

void emitir_pedido_abrir(Aplicativo& app, std::string_view id) {
    nlohmann::ordered_json valor;
    valor["id"] = id;
    valor["tipo"] = "abrir";
    app.emitir("pedido", std::move(valor));
}

}  // namespace nuvra::dorvi
