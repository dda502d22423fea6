// Where the process looks for the system's libraries it loads after start.
#pragma once

namespace nuvra::plataforma {

// Windows: from now on system DLLs that the loader does not map at start (bcrypt, userenv,
// wtsapi32, ...) come from the system folder alone, never from the program's own folder,
// which may not be as well guarded. Call first thing in main. A DLL the program ships beside
// itself must then be loaded by its full path. Elsewhere nothing happens.
void restringir_busca_de_bibliotecas();

}  // namespace nuvra::plataforma
