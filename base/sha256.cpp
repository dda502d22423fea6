#include "base/sha256.h"

#include <algorithm>

namespace nuvra {

std::string Sha256::hex() {
    const auto resumo = terminar();
    if (!resumo) return {};
    static constexpr char digitos[] = "0123456789abcdef";
    std::string texto;
    texto.reserve(2 * resumo->size());
    for (const unsigned char b : *resumo) {
        texto.push_back(digitos[b >> 4]);
        texto.push_back(digitos[b & 0x0F]);
    }
    return texto;
}

std::optional<std::array<unsigned char, 32>> sha256(std::string_view bytes) {
    Sha256 h;
    h.acrescentar(bytes);
    return h.terminar();
}

std::string sha256_hex(std::string_view bytes) {
    Sha256 h;
    h.acrescentar(bytes);
    return h.hex();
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
