// A release build: the page always comes from WebView2.
#include "dorvi/src/windows/vista_web.h"

namespace nuvra::dorvi {

Resultado<std::unique_ptr<VistaWeb>> criar_vista_web(HWND janela, AplicativoShell& app) {
    return criar_vista_webview2(janela, app);
}

}  // namespace nuvra::dorvi
