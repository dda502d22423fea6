#include "dorvi/src/falha_inicio.h"

#include <cstdio>
#include <cstdlib>

namespace nuvra::dorvi {

void falhar_inicio(std::string_view descricao) {
    std::fprintf(stderr, "erro ao iniciar o Nuvra Dorvi: %.*s\n",
                 static_cast<int>(descricao.size()), descricao.data());
    std::fflush(stderr);
    std::exit(1);
}

}  // namespace nuvra::dorvi
