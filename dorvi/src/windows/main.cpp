// NuvraDorvi.exe: one instance per Windows session. A later launch hands its command line to the
// first one and ends with 0 before it builds anything; the first one runs the window with its
// page, the tray and the core on this thread's message loop.
#include <windows.h>

#include <memory>

#include "dorvi/src/argumentos.h"
#include "dorvi/src/falha_inicio.h"
#include "dorvi/src/preparacao.h"
#include "dorvi/src/windows/aplicativo_windows.h"
#include "dorvi/src/windows/bandeja.h"
#include "dorvi/src/windows/escala.h"
#include "dorvi/src/windows/instancia.h"
#include "dorvi/src/windows/janela.h"
#include "dorvi/src/windows/vista_web.h"
#include "plataforma/bibliotecas.h"

using namespace nuvra::dorvi;
using nuvra::falha;
using nuvra::Resultado;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // First: it must come before any window exists.
    declarar_dpi_por_monitor();
    nuvra::plataforma::restringir_busca_de_bibliotecas();
    const Chamado chamado = chamado_deste_processo();
    // Everything built here lives until the process ends.
    AplicativoWindows* app = nullptr;
    auto instancia = Instancia::reivindicar([&app](Chamado outro) {
        // The working folder of a later launch has no use here.
        if (app != nullptr) tratar_argumentos(*app, outro.argumentos);
    });
    if (!instancia) falhar_inicio(instancia.error());
    if (!*instancia) {
        // A later launch ends with 0 whether or not the first one could be reached.
        entregar_a_primeira(chamado);
        return 0;
    }

    app = new AplicativoWindows((*instancia)->janela());
    auto icone = carregar_icone();
    if (!icone) falhar_inicio(icone.error());
    auto janela = criar_janela_principal(*app, *icone);
    if (!janela) falhar_inicio(janela.error());
    // Before the view, whose creation runs messages: a later launch's request to show the
    // window finds it.
    app->definir_janela(*janela);
    // The page's view comes before the setup step: without it nothing of the setup runs.
    auto vista = criar_vista_web(*janela, *app);
    if (!vista) falhar_inicio(vista.error());
    app->definir_vista(std::move(*vista));

    const HICON icone_bandeja = *icone;
    const HWND janela_principal = *janela;
    PassosShell passos{[&]() -> Resultado<void> {
        auto menu = criar_menu_bandeja();
        if (!menu) return falha(menu.error());
        return criar_bandeja(janela_principal, icone_bandeja, *menu);
    }};
    if (auto preparado = preparar_app(*app, passos, chamado.argumentos); !preparado)
        falhar_inicio(preparado.error());

    MSG mensagem;
    while (GetMessageW(&mensagem, nullptr, 0, 0) > 0) {
        TranslateMessage(&mensagem);
        DispatchMessageW(&mensagem);
    }
    return 0;
}
