// The running application as the core sees it, over GTK and the web view.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "dorvi/src/aplicativo_shell.h"

namespace nuvra::dorvi {

class AplicativoGtk final : public AplicativoShell {
  public:
    void definir_janela(GtkWindow* janela, WebKitWebView* vista);

    void encerrar(int codigo) override;
    [[nodiscard]] Resultado<void> abrir_url(const std::string& url) override;

  private:
    void postar_no_principal(std::function<void()> tarefa) override;
    void mostrar_agora() override;
    void entregar_a_pagina(const std::string& mensagem) override;

    GtkWindow* janela_ = nullptr;
    WebKitWebView* vista_ = nullptr;
};

}  // namespace nuvra::dorvi
