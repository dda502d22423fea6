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

    void definir_janela(HWND janela, std::unique_ptr<VistaWeb> vista);
    VistaWeb* vista() const { return vista_.get(); }

    void encerrar(int codigo) override;
    Resultado<void> abrir_url(const std::string& url) override;

  private:
    void postar_no_principal(std::function<void()> tarefa) override;
    void mostrar_agora() override;
    void entregar_a_pagina(const std::string& mensagem) override;

    HWND mensagens_;
    HWND janela_ = nullptr;
    std::unique_ptr<VistaWeb> vista_;
};

}  // namespace nuvra::dorvi
