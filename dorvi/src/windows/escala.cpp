#include "dorvi/src/windows/escala.h"

namespace nuvra::dorvi {

namespace {

// Looked up by name, so the program still starts on a system that lacks them.
template <typename Funcao>
Funcao do_user32(const char* nome) {
    return reinterpret_cast<Funcao>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), nome)));
}

}  // namespace

void declarar_dpi_por_monitor() {
    const auto declarar =
        do_user32<decltype(&SetProcessDpiAwarenessContext)>("SetProcessDpiAwarenessContext");
    if (declarar != nullptr) declarar(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

UINT dpi_da_janela(HWND janela) {
    static const auto dpi = do_user32<decltype(&GetDpiForWindow)>("GetDpiForWindow");
    const UINT valor = dpi != nullptr ? dpi(janela) : 0;
    return valor != 0 ? valor : USER_DEFAULT_SCREEN_DPI;
}

SIZE tamanho_externo(int largura, int altura, DWORD estilo, UINT dpi) {
    static const auto ajustar =
        do_user32<decltype(&AdjustWindowRectExForDpi)>("AdjustWindowRectExForDpi");
    const int escala = static_cast<int>(dpi);
    RECT r{0, 0, MulDiv(largura, escala, USER_DEFAULT_SCREEN_DPI),
           MulDiv(altura, escala, USER_DEFAULT_SCREEN_DPI)};
    // Without the call taking a DPI, the process is unaware and every window is at 96.
    if (ajustar != nullptr)
        ajustar(&r, estilo, FALSE, 0, dpi);
    else
        AdjustWindowRectEx(&r, estilo, FALSE, 0);
    return {r.right - r.left, r.bottom - r.top};
}

}  // namespace nuvra::dorvi
