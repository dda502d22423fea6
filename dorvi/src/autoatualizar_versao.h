// Semantic Versioning 2.0.0 versions as the update manifest announces them, and their order.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.h"

namespace nuvra::dorvi {

struct VersaoSemantica {
    std::uint64_t maior = 0, menor = 0, correcao = 0;
    std::vector<std::string> pre;         // pre-release identifiers, after "-"
    std::vector<std::string> compilacao;  // build metadata identifiers, after "+"

    // The normalised text: the three numbers, then "-" and "+" parts as read.
    std::string texto() const;
};

// A complete version (three numeric parts); no leading "v" is accepted here.
[[nodiscard]] Resultado<VersaoSemantica> ler_versao_semantica(std::string_view texto);

// Numbers, then pre-release (none sorts above any), then build metadata (none sorts below any).
std::strong_ordering comparar_versoes(const VersaoSemantica& a, const VersaoSemantica& b);

}  // namespace nuvra::dorvi
