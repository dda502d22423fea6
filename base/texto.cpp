#include "base/texto.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace nuvra {

namespace {

struct Caractere {
    char32_t ponto;
    std::size_t tamanho;
};

// Decodes one well-formed UTF-8 sequence at the start of `s` (no overlong forms, no surrogates,
// nothing above U+10FFFF).
std::optional<Caractere> decodificar(std::string_view s) {
    if (s.empty()) return std::nullopt;
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80) return Caractere{b0, 1};
    std::size_t n;
    char32_t ponto;
    char32_t minimo;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2, ponto = b0 & 0x1F, minimo = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3, ponto = b0 & 0x0F, minimo = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4, ponto = b0 & 0x07, minimo = 0x10000;
    } else {
        return std::nullopt;
    }
    if (s.size() < n) return std::nullopt;
    for (std::size_t i = 1; i < n; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        ponto = (ponto << 6) | (b & 0x3F);
    }
    if (ponto < minimo || ponto > 0x10FFFF || (ponto >= 0xD800 && ponto <= 0xDFFF))
        return std::nullopt;
    return Caractere{ponto, n};
}

bool espaco_unicode(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace

bool utf8_valido(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto c = decodificar(bytes);
        if (!c) return false;
        bytes.remove_prefix(c->tamanho);
    }
    return true;
}

std::string_view aparar_espaco_unicode(std::string_view texto) {
    while (!texto.empty()) {
        const auto c = decodificar(texto);
        if (!c || !espaco_unicode(c->ponto)) break;
        texto.remove_prefix(c->tamanho);
    }
    while (!texto.empty()) {
        // The last character starts at the last byte that is not a continuation byte.
        std::size_t inicio = texto.size() - 1;
        while (inicio > 0 && texto.size() - inicio < 4 &&
               (static_cast<unsigned char>(texto[inicio]) & 0xC0) == 0x80)
            --inicio;
        const auto c = decodificar(texto.substr(inicio));
        if (!c || c->tamanho != texto.size() - inicio || !espaco_unicode(c->ponto)) break;
        texto.remove_suffix(c->tamanho);
    }
    return texto;
}

}  // namespace nuvra
