#include "plataforma/bibliotecas.h"

#include <windows.h>

namespace nuvra::plataforma {

void restringir_busca_de_bibliotecas() {
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace nuvra::plataforma
