// The first instance's start, run from the application's `startup` signal.
#pragma once

#include <gio/gio.h>

namespace nuvra::dorvi {

// Builds the window; the command lines (this launch's and every later one's) go to
// tratar_argumentos. Once this launch's has been handled the rest follows from the main loop:
// the page starts loading, then dorvi.json, the autostart entry, the tray and the background
// update thread. A failure ends the process with "erro ao iniciar o Nuvra Dorvi: " and its
// description on stderr and status 1.
void iniciar_primeira_instancia(GApplication* aplicacao);

}  // namespace nuvra::dorvi
