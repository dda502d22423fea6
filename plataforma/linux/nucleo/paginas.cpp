#include "plataforma/paginas.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace nuvra::plataforma {

// Only whole pages inside the range: the ones at its ends may hold other data.
void preparar_escrita(void* inicio, std::size_t tamanho) {
    const auto pagina = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto de = (reinterpret_cast<std::uintptr_t>(inicio) + pagina - 1) / pagina * pagina;
    const auto ate = (reinterpret_cast<std::uintptr_t>(inicio) + tamanho) / pagina * pagina;
    // Kernels before 5.14 refuse the advice; the pages then come one fault at a time.
    if (ate > de) madvise(reinterpret_cast<void*>(de), ate - de, MADV_POPULATE_WRITE);
}

}  // namespace nuvra::plataforma
