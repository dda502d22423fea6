#include "comum/sha256.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstddef>

namespace nuvra {

std::string sha256_hex(std::string_view bytes) {
    unsigned char resumo[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    EVP_Digest(bytes.data(), bytes.size(), resumo, &tamanho, EVP_sha256(), nullptr);
    static constexpr char hex[] = "0123456789abcdef";
    std::string texto;
    texto.reserve(2 * tamanho);
    for (unsigned int i = 0; i < tamanho; ++i) {
        texto.push_back(hex[resumo[i] >> 4]);
        texto.push_back(hex[resumo[i] & 0x0F]);
    }
    return texto;
}

bool digest_confere(std::string_view calculado, std::string_view esperado) {
    const auto minuscula = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    };
    return std::ranges::equal(calculado, esperado,
                              [&](char a, char b) { return minuscula(a) == minuscula(b); });
}

}  // namespace nuvra
