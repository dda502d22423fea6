#include "plataforma/ambiente.h"

#include <cstdlib>

namespace nuvra::plataforma {

std::optional<std::string> variavel_ambiente(const char* nome) {
    const char* valor = std::getenv(nome);
    if (valor == nullptr) return std::nullopt;
    return std::string(valor);
}

}  // namespace nuvra::plataforma
