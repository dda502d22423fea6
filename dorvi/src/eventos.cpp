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

Resultado<void> emitir_progresso(Aplicativo& app, Progresso progresso) {
    return app.emitir("progresso", payload_progresso(progresso));
}

Resultado<void> emitir_atualizado(Aplicativo& app, std::string_view id) {
    return app.emitir("atualizado", std::string(id));
}

Resultado<void> emitir_pedido_abrir(Aplicativo& app, std::string_view id) {
    nlohmann::ordered_json valor;
    valor["id"] = id;
    valor["tipo"] = "abrir";
    return app.emitir("pedido", std::move(valor));
}

}  // namespace nuvra::dorvi
