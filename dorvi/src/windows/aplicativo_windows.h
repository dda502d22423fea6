// The running application as the core sees it, over the Windows shell.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "dorvi/src/aplicativo.h"
#include "dorvi/src/estado.h"
#include "dorvi/src/windows/vista_web.h"

namespace nuvra::dorvi {

class AplicativoWindows final : public Aplicativo {
  public:
    // Built on the main thread; `mensagens` is the window whose thread runs the posted tasks.
    explicit AplicativoWindows(HWND mensagens);

    void definir_janela(HWND janela, std::unique_ptr<VistaWeb> vista);

    Resultado<void> emitir(std::string_view evento, nlohmann::ordered_json payload) override;
    void mostrar_janela() override;
    void encerrar(int codigo) override;
    Resultado<void> abrir_url(const std::string& url) override;
    void no_principal(std::function<void()> tarefa) override;
    Estado& estado() override { return estado_; }

  private:
    // Every hop to the main thread goes through here; with `ja_se_possivel` a caller already
    // on it runs `tarefa` at once.
    void no_thread_principal(std::function<void()> tarefa, bool ja_se_possivel);

    HWND mensagens_;
    DWORD thread_principal_;
    HWND janela_ = nullptr;
    std::unique_ptr<VistaWeb> vista_;
    Estado estado_;
};

}  // namespace nuvra::dorvi
