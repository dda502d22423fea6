// The running application as the core sees it, over GTK and the web view.
#pragma once

#include <functional>
#include <thread>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "dorvi/src/aplicativo.h"
#include "dorvi/src/estado.h"

namespace nuvra::dorvi {

// Every hop to the main thread goes through here. With `ja_se_possivel`, a caller that is
// already on the main thread runs `tarefa` at once instead of after the current event.
void no_thread_principal(std::function<void()> tarefa, bool ja_se_possivel);

class AplicativoGtk final : public Aplicativo {
  public:
    // Built on the main thread, which it takes to be the main thread from then on.
    AplicativoGtk();

    void definir_janela(GtkWindow* janela, WebKitWebView* vista);

    [[nodiscard]] Resultado<void> emitir(std::string_view evento,
                                         nlohmann::ordered_json payload) override;
    void mostrar_janela() override;
    void encerrar(int codigo) override;
    [[nodiscard]] Resultado<void> abrir_url(const std::string& url) override;
    void no_principal(std::function<void()> tarefa) override;
    Estado& estado() override { return estado_; }

  private:
    GtkWindow* janela_ = nullptr;
    WebKitWebView* vista_ = nullptr;
    Estado estado_;
};

}  // namespace nuvra::dorvi
