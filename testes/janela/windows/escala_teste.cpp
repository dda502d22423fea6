// The main window's sizes at the usual display scales. Wine runs every monitor at 96 DPI and
// never moves a window to another scale, so the other scales are tried on the sizing function,
// and the change of scale by sending the window the message the system would send.
#include <gtest/gtest.h>

#include <utility>

#include "dorvi/src/windows/aplicativo_windows.h"
#include "dorvi/src/windows/escala.h"
#include "dorvi/src/windows/janela.h"

namespace nuvra::dorvi::teste {
namespace {

using Pixels = std::pair<LONG, LONG>;

Pixels pixels(SIZE s) {
    return {s.cx, s.cy};
}

Pixels pixels(const RECT& r) {
    return {r.right - r.left, r.bottom - r.top};
}

// What the system's frame adds around a client area at `dpi`.
Pixels moldura(UINT dpi) {
    RECT r{};
    AdjustWindowRectExForDpi(&r, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
    return pixels(r);
}

TEST(EscalaWindows, OsTamanhosLogicosCrescemComODpi) {
    struct Caso {
        UINT dpi;
        Pixels inicial, minimo;  // client areas in physical pixels
    };
    for (const auto& c :
         {Caso{96, {1040, 680}, {760, 520}}, Caso{120, {1300, 850}, {950, 650}},
          Caso{144, {1560, 1020}, {1140, 780}}, Caso{192, {2080, 1360}, {1520, 1040}}}) {
        SCOPED_TRACE(c.dpi);
        // Without a frame the outer size is the client area itself.
        EXPECT_EQ(pixels(tamanho_externo(1040, 680, WS_POPUP, c.dpi)), c.inicial);
        EXPECT_EQ(pixels(tamanho_externo(760, 520, WS_POPUP, c.dpi)), c.minimo);
        // The frame is the one drawn at that scale.
        const auto [x, y] = moldura(c.dpi);
        EXPECT_EQ(pixels(tamanho_externo(1040, 680, WS_OVERLAPPEDWINDOW, c.dpi)),
                  Pixels(c.inicial.first + x, c.inicial.second + y));
    }
}

// The application's own main window, its class registered anew for each test.
class JanelaPrincipal : public ::testing::Test {
  protected:
    void SetUp() override {
        auto criada = criar_janela_principal(app, LoadIconW(nullptr, IDI_APPLICATION));
        ASSERT_TRUE(criada) << criada.error();
        janela = *criada;
    }
    void TearDown() override {
        DestroyWindow(janela);
        UnregisterClassW(L"com.nuvrasoftware.dorvi.main", GetModuleHandleW(nullptr));
    }

    AplicativoWindows app{nullptr};
    HWND janela = nullptr;
};

TEST_F(JanelaPrincipal, NasceNoTamanhoLogicoENaoEncolheAbaixoDoMinimo) {
    ASSERT_EQ(dpi_da_janela(janela), 96u);
    RECT cliente{};
    GetClientRect(janela, &cliente);
    EXPECT_EQ(pixels(cliente), Pixels(1040, 680));

    MINMAXINFO limites{};
    SendMessageW(janela, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limites));
    const auto [x, y] = moldura(96);
    EXPECT_EQ(Pixels(limites.ptMinTrackSize.x, limites.ptMinTrackSize.y), Pixels(760 + x, 520 + y));
}

TEST_F(JanelaPrincipal, NaMudancaDeEscalaTomaORetanguloSugerido) {
    // Small enough for the test's screen, which bounds a window's size.
    const auto [x, y] = moldura(120);
    const RECT sugerido{40, 30, 40 + 1300 + x, 30 + 850 + y};
    SendMessageW(janela, WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&sugerido));
    RECT agora{};
    GetWindowRect(janela, &agora);
    EXPECT_EQ(agora.left, sugerido.left);
    EXPECT_EQ(agora.top, sugerido.top);
    EXPECT_EQ(pixels(agora), pixels(sugerido));
}

}  // namespace
}  // namespace nuvra::dorvi::teste
