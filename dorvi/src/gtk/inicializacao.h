// The first instance's start, run from the application's `startup` signal.
#pragma once

#include <gio/gio.h>

namespace nuvra::dorvi {

// Builds the window and its page, then the setup step: dorvi.json, the autostart entry, the
// tray; the command lines (this launch's and every later one's) go to tratar_argumentos, and
// after the first one the background update thread starts. A failure ends the process with
// "erro ao iniciar o Nuvra Dorvi: " and its description on stderr and status 1.
void iniciar_primeira_instancia(GApplication* aplicacao);

}  // namespace nuvra::dorvi
