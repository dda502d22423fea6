// SHA-256 by the system's own provider.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "plataforma/resumo.h"

namespace nuvra::plataforma {

using Sha256 = Resumo<Algoritmo::sha256>;

// None only when the provider itself fails.
inline std::optional<std::array<unsigned char, 32>> sha256(std::string_view bytes) {
    Sha256 h;
    h.acrescentar(bytes);
    return h.terminar();
}

}  // namespace nuvra::plataforma
