#include "dorvi/src/windows/janela.h"

#include "dorvi/config/aplicativo.h"
#include "dorvi/src/windows/bandeja.h"
#include "dorvi/src/windows/escala.h"

namespace nuvra::dorvi {

namespace {

constexpr wchar_t classe_janela[] = L"com.nuvrasoftware.dorvi.main";
constexpr int grupo_icone = 32512;
constexpr DWORD estilo = WS_OVERLAPPEDWINDOW;

// Centred on the work area at its first size, which depends on the DPI of the monitor the window
// is on, known only once the window exists.
void centrar(HWND janela) {
    const auto tamanho = tamanho_externo(config::janela.largura, config::janela.altura, estilo,
                                         dpi_da_janela(janela));
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const int x = area.left + (area.right - area.left - tamanho.cx) / 2;
    const int y = area.top + (area.bottom - area.top - tamanho.cy) / 2;
    SetWindowPos(janela, nullptr, x, y, tamanho.cx, tamanho.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK procedimento(HWND janela, UINT mensagem, WPARAM w, LPARAM l) {
    static const UINT area_reiniciada = RegisterWindowMessageW(L"TaskbarCreated");
    auto* app = reinterpret_cast<AplicativoWindows*>(GetWindowLongPtrW(janela, GWLP_USERDATA));
    VistaWeb* vista = app != nullptr ? app->vista() : nullptr;
    if (mensagem == WM_CLOSE) {
        // Closing hides: the application lives on in the tray.
        ShowWindow(janela, SW_HIDE);
        return 0;
    }
    if (mensagem == WM_GETMINMAXINFO) {
        const auto minimo =
            tamanho_externo(config::janela.largura_minima, config::janela.altura_minima, estilo,
                            dpi_da_janela(janela));
        reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = {minimo.cx, minimo.cy};
        return 0;
    }
    if (mensagem == WM_DPICHANGED) {
        // The system's rectangle keeps the window's logical size on the new monitor.
        const auto& sugerido = *reinterpret_cast<const RECT*>(l);
        SetWindowPos(janela, nullptr, sugerido.left, sugerido.top, sugerido.right - sugerido.left,
                     sugerido.bottom - sugerido.top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    // The view is visible exactly while the window is on screen and not minimised; the page
    // itself stays loaded throughout.
    if (mensagem == WM_SHOWWINDOW && l == 0 && vista != nullptr)
        vista->exibir(w != FALSE && !IsIconic(janela));
    if (mensagem == WM_SIZE && vista != nullptr) {
        if (w == SIZE_MINIMIZED) {
            vista->exibir(false);
        } else {
            RECT area{};
            GetClientRect(janela, &area);
            vista->ajustar(area);
            if (IsWindowVisible(janela)) vista->exibir(true);
        }
        return 0;
    }
    if (mensagem == WM_MOVE && vista != nullptr) {
        vista->mover();
        return 0;
    }
    if (mensagem == WM_SETFOCUS && vista != nullptr) {
        vista->focar();
        return 0;
    }
    if (mensagem == mensagem_bandeja && app != nullptr) {
        ao_clicar_bandeja(*app, janela, static_cast<UINT>(l));
        return 0;
    }
    if (area_reiniciada != 0 && mensagem == area_reiniciada) restaurar_bandeja(janela);
    return DefWindowProcW(janela, mensagem, w, l);
}

}  // namespace

Resultado<HICON> carregar_icone() {
    int lado = GetSystemMetrics(SM_CXICON);
    if (lado <= 0) lado = 32;
    auto* icone =
        static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(grupo_icone),
                                      IMAGE_ICON, lado, lado, LR_DEFAULTCOLOR));
    if (icone == nullptr) return falha("ícone do app");
    return icone;
}

Resultado<HWND> criar_janela_principal(AplicativoWindows& app, HICON icone) {
    WNDCLASSEXW classe{};
    classe.cbSize = sizeof classe;
    classe.lpfnWndProc = procedimento;
    classe.hInstance = GetModuleHandleW(nullptr);
    classe.hIcon = icone;
    classe.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    classe.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    classe.lpszClassName = classe_janela;
    if (RegisterClassExW(&classe) == 0)
        return falha(texto_erro_sistema(static_cast<int>(GetLastError())));

    // Created without WS_VISIBLE, on the primary monitor: the core decides when it is first shown.
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    HWND janela = CreateWindowExW(0, classe_janela, L"Nuvra Dorvi", estilo, area.left, area.top,
                                  config::janela.largura, config::janela.altura, nullptr, nullptr,
                                  classe.hInstance, nullptr);
    if (janela == nullptr) return falha(texto_erro_sistema(static_cast<int>(GetLastError())));
    centrar(janela);
    SetWindowLongPtrW(janela, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&app));
    SendMessageW(janela, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icone));
    SendMessageW(janela, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icone));
    return janela;
}

void mostrar(HWND janela) {
    ShowWindow(janela, SW_SHOW);
    if (IsIconic(janela)) ShowWindow(janela, SW_RESTORE);
    SetForegroundWindow(janela);
    SetFocus(janela);
}

}  // namespace nuvra::dorvi
