#include "dorvi/src/windows/bandeja.h"

#include <shellapi.h>

#include "base/windows/texto_largo.h"
#include "dorvi/src/bandeja.h"
#include "dorvi/src/windows/janela.h"

namespace nuvra::dorvi {

namespace {

constexpr UINT id_bandeja = 1;

// Kept for restoring the icon; touched on the main thread only.
struct Bandeja {
    HICON icone = nullptr;
    HMENU menu = nullptr;
};
Bandeja bandeja;

NOTIFYICONDATAW dados_icone(HWND janela) {
    NOTIFYICONDATAW dados{};
    dados.cbSize = sizeof dados;
    dados.hWnd = janela;
    dados.uID = id_bandeja;
    return dados;
}

Resultado<void> adicionar(HWND janela) {
    auto dados = dados_icone(janela);
    dados.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    dados.uCallbackMessage = mensagem_bandeja;
    dados.hIcon = bandeja.icone;
    const auto dica = utf16_de_utf8(dica_bandeja);
    if (dica) wcsncpy_s(dados.szTip, dica->c_str(), _TRUNCATE);
    if (!Shell_NotifyIconW(NIM_ADD, &dados)) {
        const DWORD erro = GetLastError();
        return falha(erro != 0 ? texto_erro_sistema(static_cast<int>(erro))
                               : "a área de notificação recusou o ícone");
    }
    return {};
}

void abrir_menu(Aplicativo& app, HWND janela) {
    POINT ponto{};
    GetCursorPos(&ponto);
    // Without the foreground the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(janela);
    const UINT item = static_cast<UINT>(
        TrackPopupMenu(bandeja.menu, TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, ponto.x,
                       ponto.y, 0, janela, nullptr));
    PostMessageW(janela, WM_NULL, 0, 0);
    if (item != 0) ao_escolher_menu(app, item);
}

}  // namespace

Resultado<HMENU> criar_menu_bandeja() {
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) return falha(texto_erro_sistema(static_cast<int>(GetLastError())));
    // An item's command is its place in the menu, from 1.
    UINT_PTR comando = 0;
    for (const auto& item : itens_bandeja) {
        const auto texto = utf16_de_utf8(item.texto);
        if (!texto || !AppendMenuW(menu, MF_STRING, ++comando, texto->c_str())) {
            const auto erro = static_cast<int>(GetLastError());
            DestroyMenu(menu);
            return falha(texto_erro_sistema(erro));
        }
    }
    return menu;
}

Resultado<void> criar_bandeja(HWND janela, HICON icone, HMENU menu) {
    bandeja = {icone, menu};
    return adicionar(janela);
}

void restaurar_bandeja(HWND janela) {
    if (bandeja.icone != nullptr) (void)adicionar(janela);
}

void remover_bandeja(HWND janela) {
    auto dados = dados_icone(janela);
    Shell_NotifyIconW(NIM_DELETE, &dados);
}

void ao_clicar_bandeja(Aplicativo& app, HWND janela, UINT evento) {
    // The right-button release opens the menu; the rest is the core's to decide.
    if (evento == WM_RBUTTONUP) {
        abrir_menu(app, janela);
        return;
    }
    ao_clicar_bandeja(
        app, evento == WM_LBUTTONUP ? EventoBandeja::esquerdo_solto : EventoBandeja::outro);
}

void ao_escolher_menu(Aplicativo& app, UINT item) {
    if (item >= 1 && item <= itens_bandeja.size())
        ao_escolher_menu(app, itens_bandeja[item - 1].id);
}

}  // namespace nuvra::dorvi
