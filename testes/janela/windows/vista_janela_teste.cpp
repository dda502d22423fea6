// The main window and the WebView2 view together, the view a test double: the window needs a
// display, so this runs in the window tests' prefix with its virtual screen.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dorvi/src/windows/aplicativo_windows.h"
#include "dorvi/src/windows/janela.h"
#include "dorvi/src/windows/vista_webview2.h"
#include "duplos_webview2.h"

namespace nuvra::teste {
namespace {

// The main window drives the view: shown with its bounds, hidden when minimised or sent to the
// tray, shown again when restored, told when the window moves.
TEST(VistaWebView2Janela, AVistaSegueAJanela) {
    Ambientes ambientes{.quando = Conclusao::depois};
    dorvi::AplicativoWindows app(nullptr);
    auto janela = dorvi::criar_janela_principal(app, LoadIconW(nullptr, IDI_APPLICATION));
    ASSERT_TRUE(janela) << janela.error();
    app.definir_janela(*janela);
    // A later launch asks for the window while the view is still being made.
    depois([&] { app.mostrar_janela(); });
    auto vista = dorvi::montar_vista(ambientes.fabrica(), *janela, app);
    ASSERT_TRUE(vista) << vista.error();
    FalsoControle& controle = *ambientes.criados.back()->controle.Get();
    EXPECT_TRUE(IsWindowVisible(*janela));
    EXPECT_EQ(controle.visibilidade(), "visível");
    app.definir_vista(std::move(*vista));

    struct Passo {
        const char* nome;
        std::function<void()> fazer;
        const char* visibilidade;  // the last the step set; none: not checked
        bool movida;               // checked only where the step moves the window
    };
    const std::vector<Passo> passos = {
        {"fechar leva à bandeja", [&] { SendMessageW(*janela, WM_CLOSE, 0, 0); }, "escondida",
         false},
        {"mostrar", [&] { ShowWindow(*janela, SW_SHOW); }, "visível", false},
        {"minimizar", [&] { ShowWindow(*janela, SW_MINIMIZE); }, "escondida", false},
        {"restaurar", [&] { ShowWindow(*janela, SW_RESTORE); }, "visível", false},
        {"mover", [&] { SetWindowPos(*janela, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER); },
         nullptr, true},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.nome);
        controle.chamadas.clear();
        p.fazer();
        if (p.visibilidade) {
            EXPECT_EQ(controle.visibilidade(), p.visibilidade);
        }
        if (p.movida) {
            EXPECT_GT(std::ranges::count(controle.chamadas, "movida"), 0);
        }
        if (controle.visibilidade() == "visível") {
            // Shown with the window's own area.
            RECT cliente{};
            GetClientRect(*janela, &cliente);
            EXPECT_TRUE(EqualRect(&controle.limites, &cliente));
        }
    }
    DestroyWindow(*janela);
}

}  // namespace
}  // namespace nuvra::teste
