// The running application as the core sees it, over the Windows shell.
#pragma once

#include <windows.h>

#include <memory>

#include "dorvi/src/aplicativo_shell.h"
#include "dorvi/src/windows/vista_web.h"

namespace nuvra::dorvi {

class AplicativoWindows final : public AplicativoShell {
  public:
    // Built on the main thread; `mensagens` is the window whose thread runs the posted tasks.
    explicit AplicativoWindows(HWND mensagens) : mensagens_(mensagens) {}

    // The window comes before its view, so that a show asked for while the view is being
    // created still shows it.
    void definir_janela(HWND janela) { janela_ = janela; }
    void definir_vista(std::unique_ptr<VistaWeb> vista) { vista_ = std::move(vista); }
    VistaWeb* vista() const { return vista_.get(); }

    // From any thread: the process ends on the main thread, after closing the page; a caller on
    // another thread does not come back.
    void encerrar(int codigo) override;
    Resultado<void> abrir_url(const std::string& url) override;

  private:
    void postar_no_principal(std::function<void()> tarefa) override;
    void mostrar_agora() override;
    void entregar_a_pagina(const std::string& mensagem) override;

    HWND mensagens_;
    void terminar(int codigo);

    HWND janela_ = nullptr;
    std::unique_ptr<VistaWeb> vista_;
    bool terminando_ = false;
};

}  // namespace nuvra::dorvi
