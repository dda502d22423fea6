// The tray icon `bandeja` with its two-item menu: a left-button release shows the window, a
// right-button release opens the menu ("Abrir o Nuvra Dorvi", "Fechar").
#pragma once

#include <windows.h>

#include "base/resultado.h"
#include "dorvi/src/aplicativo.h"

namespace nuvra::dorvi {

// The window procedure's message for the icon's events.
inline constexpr UINT mensagem_bandeja = WM_APP + 2;

// Menu commands: the items of itens_bandeja by their place, from 1.
enum class ItemMenu : UINT { abrir = 1, fechar = 2 };

Resultado<HMENU> criar_menu_bandeja();
// Adds the icon to the notification area; its events come to `janela` as mensagem_bandeja.
Resultado<void> criar_bandeja(HWND janela, HICON icone, HMENU menu);
// Puts the icon back after the notification area itself was restarted.
void restaurar_bandeja(HWND janela);
void remover_bandeja(HWND janela);

// The icon's event: the mouse message Windows reports for it.
void ao_clicar_bandeja(Aplicativo& app, HWND janela, UINT evento);
void ao_escolher_menu(Aplicativo& app, UINT item);

}  // namespace nuvra::dorvi
