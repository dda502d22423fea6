#include "comum/sha256.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "base/sha256.h"

namespace nuvra {

namespace {

std::string em_hex(const std::optional<std::array<unsigned char, 32>>& resumo) {
    if (!resumo) return {};
    static constexpr char hex[] = "0123456789abcdef";
    std::string texto;
    texto.reserve(2 * resumo->size());
    for (const unsigned char b : *resumo) {
        texto.push_back(hex[b >> 4]);
        texto.push_back(hex[b & 0x0F]);
    }
    return texto;
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
    return em_hex(plataforma::sha256(bytes));
}

void Sha256::acrescentar(std::string_view bytes) {
    resumo_.acrescentar(bytes);
}

std::string Sha256::hex() {
    return em_hex(resumo_.terminar());
}

bool digest_confere(std::string_view calculado, std::string_view esperado) {
    if (calculado.empty()) return false;
    const auto minuscula = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    };
    return std::ranges::equal(calculado, esperado,
                              [&](char a, char b) { return minuscula(a) == minuscula(b); });
}

}  // namespace nuvra
