// The line form of the service's socket: compact JSON, keys in ascending byte order, only the
// required escapes, one line feed at the end. Also the client's reading of a reply.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "comum/resultado.h"

namespace nuvra {

inline constexpr std::string_view texto_resposta_invalida = "Resposta inválida do serviço.";
inline constexpr std::string_view texto_erro_no_servico = "Erro no serviço.";
inline constexpr std::string_view texto_utf8_invalido = "stream did not contain valid UTF-8";

// Compact JSON text of the value plus "\n".
std::string escrever_linha(const nlohmann::json& valor);
// The reply bytes up to and including the first line feed: decode, parse, interpret.
// Success is a copy of `resultado` (null when absent).
Resultado<nlohmann::json> interpretar_resposta(std::string_view bytes);

}  // namespace nuvra
