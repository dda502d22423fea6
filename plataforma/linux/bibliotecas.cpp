#include "plataforma/bibliotecas.h"

namespace nuvra::plataforma {

// The dynamic loader takes its paths from the binary and the system, not the working folder.
void restringir_busca_de_bibliotecas() {}

}  // namespace nuvra::plataforma
