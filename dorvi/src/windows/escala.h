// The window at every display scale: the process draws itself at each monitor's own DPI, so the
// window's sizes, given in logical pixels (96 per inch), become physical pixels at its DPI.
#pragma once

#include <windows.h>

namespace nuvra::dorvi {

// Per-monitor DPI awareness (its second form), before any window exists. A system without it
// leaves the process unaware, and the system scales its windows as bitmaps.
void declarar_dpi_por_monitor();

// The window's DPI; 96 where the system cannot tell.
UINT dpi_da_janela(HWND janela);

// The outer size, in physical pixels, of a window of style `estilo` whose client area is
// `largura` × `altura` logical pixels, at `dpi`.
SIZE tamanho_externo(int largura, int altura, DWORD estilo, UINT dpi);

}  // namespace nuvra::dorvi
