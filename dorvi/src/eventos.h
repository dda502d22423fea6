// The events the core sends to the page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "dorvi/src/aplicativo.h"

namespace nuvra::dorvi {

inline constexpr std::string_view fase_baixando = "baixando";
inline constexpr std::string_view fase_instalando = "instalando";

struct Progresso {
    std::string id;
    std::uint64_t baixado = 0;
    std::uint64_t total = 0;
    std::string_view fase = fase_baixando;
};

// {"id","baixado","total","fase"}, in this order.
nlohmann::ordered_json payload_progresso(const Progresso& progresso);
void emitir_progresso(Aplicativo& app, Progresso progresso);
// The id alone, as a JSON string.
void emitir_atualizado(Aplicativo& app, std::string_view id);
// {"id", "tipo": "abrir"}.
void emitir_pedido_abrir(Aplicativo& app, std::string_view id);

}  // namespace nuvra::dorvi
