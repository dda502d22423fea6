// The page's eight commands and their dispatcher.
#pragma once

#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/resultado.h"
#include "dorvi/src/aplicativo.h"

namespace nuvra::dorvi {

// The answer channel of one command call: a success is the result's value, which the shell
// serialises with its keys in the order they were written; a failure is the failure text
// itself. Called exactly once, possibly from another thread and after tratar_comando has
// returned.
using Resposta = std::function<void(Resultado<nlohmann::ordered_json>)>;

// Matches the name exactly against the eight commands; any other name is answered with
// "comando não encontrado: <nome>".
void tratar_comando(Aplicativo& app, std::string_view nome, const nlohmann::json& argumentos,
                    Resposta resposta);

}  // namespace nuvra::dorvi
