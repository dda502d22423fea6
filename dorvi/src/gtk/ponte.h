// The page's bridge `ponte`: commands from the page and events to it.
#pragma once

#include <string>
#include <string_view>

#include <webkit2/webkit2.h>
#include <nlohmann/json.hpp>

#include "dorvi/src/aplicativo.h"

namespace nuvra::dorvi {

// Injects `ponte` into every load of our own page and answers its calls with tratar_comando.
// Calls coming from any other page are refused.
void instalar_ponte(Aplicativo& app, WebKitWebView* vista);

// The script that hands one event to the page's listeners.
std::string script_evento(std::string_view evento, const nlohmann::ordered_json& payload);

}  // namespace nuvra::dorvi
