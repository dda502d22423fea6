#include "plataforma/paginas.h"

namespace nuvra::plataforma {

// Windows has no advice that maps fresh pages ahead of their first write.
void preparar_escrita(void*, std::size_t) {}

}  // namespace nuvra::plataforma
