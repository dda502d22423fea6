#include "comum/json_texto.h"

namespace nuvra {

std::string texto_json(const nlohmann::json& valor) {
    return valor.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string texto_json(const nlohmann::ordered_json& valor) {
    return valor.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace nuvra
