// The bridge `ponte` in the GTK shell: the script injected into our own page and the WebKit
// message channel it posts to.
#pragma once

#include <webkit2/webkit2.h>

#include "dorvi/src/aplicativo_shell.h"

namespace nuvra::dorvi {

// Injects `ponte` into every load of our own page and hands what it posts to the core. Messages
// from any other page are dropped.
void instalar_ponte(AplicativoShell& app, WebKitWebView* vista);

}  // namespace nuvra::dorvi
