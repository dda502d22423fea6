// The web-view half of the Windows shell: the page inside the main window. The rest of the shell
// (single instance, tray, the window itself) knows it only through this.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "base/resultado.h"
#include "dorvi/src/aplicativo_shell.h"

namespace nuvra::dorvi {

class VistaWeb {
  public:
    virtual ~VistaWeb() = default;
    // Hands one bridge message (JSON text) to the page; main thread only.
    virtual void entregar(const std::string& mensagem) = 0;
    // The window's client area changed: the view follows it.
    virtual void ajustar(const RECT&) {}
    // The window got the keyboard focus: the page takes it.
    virtual void focar() {}
    // The window was shown or restored (true), hidden or minimised (false).
    virtual void exibir(bool) {}
    // The window moved on the screen.
    virtual void mover() {}
    // The process is about to end: the page is closed and its processes are given a moment to
    // leave, so a launch right after finds its profile free.
    virtual void fechar() {}
};

// The page's view in `janela`, loaded once and kept until the process ends; built before the
// setup step, so a failure ends the start with its text.
[[nodiscard]] Resultado<std::unique_ptr<VistaWeb>> criar_vista_web(HWND janela,
                                                                   AplicativoShell& app);

// The real one, over WebView2 (vista_webview2.cpp).
[[nodiscard]] Resultado<std::unique_ptr<VistaWeb>> criar_vista_webview2(HWND janela,
                                                                        AplicativoShell& app);

}  // namespace nuvra::dorvi
