// The page's eight commands and their dispatcher.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "comum/resultado.h"
#include "dorvi/src/aplicativo.h"

namespace nuvra::dorvi {

// The answer channel of one command call: a success is the result's JSON text, a failure the
// failure text itself. Called exactly once, possibly from another thread and after
// tratar_comando has returned.
using Resposta = std::function<void(Resultado<std::string>)>;

// Matches the name exactly against the eight commands. Returns false for any other name,
// answering nothing: the shell then rejects the call with its own "not found" text.
bool tratar_comando(Aplicativo& app, std::string_view nome, const nlohmann::json& argumentos,
                    Resposta resposta);

}  // namespace nuvra::dorvi
