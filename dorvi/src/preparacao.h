// The setup step both shells run once the window and its page exist.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/resultado.h"
#include "dorvi/src/aplicativo.h"

namespace nuvra::dorvi {

// What the setup step asks of the shell.
struct PassosShell {
    // The tray menu and icon; a failure ends the start.
    std::function<Resultado<void>()> criar_bandeja;
};

// In order: dorvi.json and the autostart value (their failures ignored), the tray, this
// launch's command line through tratar_argumentos (none when the shell has handled it already),
// the background update thread. The first failure is returned and nothing after it runs.
[[nodiscard]] Resultado<void> preparar_app(
    Aplicativo& app, const PassosShell& shell,
    const std::optional<std::vector<std::string>>& argumentos);

}  // namespace nuvra::dorvi
