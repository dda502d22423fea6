// Fresh memory that is about to be written whole.
#pragma once

#include <cstddef>

namespace nuvra::plataforma {

// Asks the system to map the pages of [inicio, inicio + tamanho) at once: megabytes of fresh
// memory cost a fault per page when first written, and one call costs about half of that.
// Only a hint: the memory and its contents are the same whether it is taken or not.
void preparar_escrita(void* inicio, std::size_t tamanho);

}  // namespace nuvra::plataforma
