// Remote control of the page by a WebDriver client, for end-to-end tests only: compiled only
// with NUVRA_GANCHOS_TESTE, and active only when the test variable NUVRA_DORVI_TESTE_AUTOMACAO
// is set.
#pragma once

#include <webkit2/webkit2.h>

namespace nuvra::dorvi {

// True when the tests asked for automation: the view must then be created as automated.
bool automacao_pedida();

// Lets a WebDriver session drive `vista` (the window's own view).
void permitir_automacao(WebKitWebContext* contexto, WebKitWebView* vista);

}  // namespace nuvra::dorvi
