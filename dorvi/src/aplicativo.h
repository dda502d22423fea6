// What the core sees of the running application. Both shells implement it, through
// AplicativoShell; tests fake it.
// Every member may be called from any thread: the shell carries window and page work over to
// the main thread itself.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/resultado.h"

namespace nuvra::dorvi {

class Estado;

class Aplicativo {
  public:
    virtual ~Aplicativo() = default;

    // Broadcasts an event to the page, without waiting for it; the shell serialises `payload`
    // with its keys in the order they were written. A page that is not listening misses it.
    virtual void emitir(std::string_view evento, nlohmann::ordered_json payload) = 0;
    // Shows the main window, restores it and gives it the focus.
    virtual void mostrar_janela() = 0;
    // Ends the application with this exit code, without waiting for work in progress.
    virtual void encerrar(int codigo) = 0;
    // Opens an address in the user's default browser; the failure is the opener's own text.
    [[nodiscard]] virtual Resultado<void> abrir_url(const std::string& url) = 0;
    // Runs `tarefa` on the main thread, later.
    virtual void no_principal(std::function<void()> tarefa) = 0;
    // The one shared state of the process.
    virtual Estado& estado() = 0;
};

}  // namespace nuvra::dorvi
