// SHA-256 by the system's own provider.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "plataforma/resumo.h"

namespace nuvra::plataforma {

// None only when the provider itself fails.
std::optional<std::array<unsigned char, 32>> sha256(std::string_view bytes);

using Sha256 = Resumo<Algoritmo::sha256>;

}  // namespace nuvra::plataforma
