// The page's bridge `ponte`: commands from the page and events to it.
#pragma once

#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "dorvi/src/aplicativo.h"

namespace nuvra::dorvi {

// Injects `ponte` into every load of our own page and answers its calls with tratar_comando.
// Calls coming from any other page are refused.
void instalar_ponte(Aplicativo& app, WebKitWebView* vista);

// The script that hands one event to the page's listeners; `payload` is JSON text.
std::string script_evento(std::string_view evento, std::string_view payload);

// The failure text of a call to a command that does not exist.
std::string texto_comando_desconhecido(std::string_view nome);

}  // namespace nuvra::dorvi
