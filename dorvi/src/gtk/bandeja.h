// The tray icon: a StatusNotifierItem of our own on the session bus, with a two-item menu.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include "base/resultado.h"
#include "dorvi/src/aplicativo.h"

namespace nuvra::dorvi {

// Exports the item and its menu on `conexao` and registers it with every status-notifier
// watcher that appears, for the life of the process. A left click (Activate) and "abrir" show
// the window; "fechar" ends the application with 0.
[[nodiscard]] Resultado<void> criar_bandeja(GDBusConnection* conexao, Aplicativo& app,
                                            GList* icones);

}  // namespace nuvra::dorvi
