// The window `main`: hidden at start, centred, holding the web view with the embedded page.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "base/resultado.h"
#include "dorvi/src/aplicativo_shell.h"

namespace nuvra::dorvi {

struct Janela {
    GtkWindow* janela;
    WebKitWebView* vista;
};

// The application icons, largest last; fails with "ícone do app" when none can be read.
[[nodiscard]] Resultado<GList*> carregar_icones();

// Creates the window with its view, ready for the page. Closing the window only hides it.
[[nodiscard]] Resultado<Janela> criar_janela(AplicativoShell& app, GList* icones);

// Starts loading the embedded page; this spawns the web processes.
void carregar_pagina(WebKitWebView* vista);

}  // namespace nuvra::dorvi
