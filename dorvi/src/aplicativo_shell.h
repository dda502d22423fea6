// What both desktop shells share under Aplicativo: the one hop to the main thread, the window
// and the page reached only there, and the bridge's messages. A shell supplies the three steps
// below and the rest of Aplicativo (ending the process, opening an address).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "dorvi/src/aplicativo.h"
#include "dorvi/src/estado.h"

namespace nuvra::dorvi {

class AplicativoShell : public Aplicativo {
  public:
    // Built on the main thread, which it takes to be the main thread from then on.
    AplicativoShell();

    void emitir(std::string_view evento, nlohmann::ordered_json payload) override;
    void mostrar_janela() override;
    void no_principal(std::function<void()> tarefa) override;
    Estado& estado() override { return estado_; }

    // A message the bridge posted from the page of our own origin (the shell checks the origin):
    // the command runs and its answer goes back to the page on the main thread.
    void receber_da_pagina(std::string_view mensagem);

  protected:
    // Every hop to the main thread goes through here. With `ja_se_possivel`, a caller that is
    // already on the main thread runs `tarefa` at once instead of after the current event.
    void no_thread_principal(std::function<void()> tarefa, bool ja_se_possivel);

    // Runs `tarefa` on the main thread after the current event.
    virtual void postar_no_principal(std::function<void()> tarefa) = 0;
    // Shows, restores and focuses the window; main thread.
    virtual void mostrar_agora() = 0;
    // Hands one bridge message (JSON text) to the page; main thread. Nothing without a page.
    virtual void entregar_a_pagina(const std::string& mensagem) = 0;

  private:
    std::thread::id principal_;
    Estado estado_;
};

}  // namespace nuvra::dorvi
