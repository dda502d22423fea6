// The main window `main`, which holds the page's view: hidden until the core shows it, centred,
// its client area 1040 × 680 and never smaller than 760 × 520 logical pixels, at the DPI of the
// monitor it is on. Closing it only hides it. It also receives the tray icon's events.
#pragma once

#include <windows.h>

#include "base/resultado.h"
#include "dorvi/src/windows/aplicativo_windows.h"

namespace nuvra::dorvi {

// The application's icon (group 32512 of this executable) at the system's large-icon size;
// fails with "ícone do app" when the executable carries none.
Resultado<HICON> carregar_icone();

Resultado<HWND> criar_janela_principal(AplicativoWindows& app, HICON icone);

// Show, restore from minimised, focus: each step is tried whatever the previous one did.
void mostrar(HWND janela);

}  // namespace nuvra::dorvi
