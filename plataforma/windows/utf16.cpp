#include "plataforma/windows/utf16.h"

#include <cstdint>

namespace nuvra::plataforma {

namespace {

void acrescentar_utf8(std::string& saida, std::uint32_t cp) {
    if (cp < 0x80) {
        saida += static_cast<char>(cp);
    } else if (cp < 0x800) {
        saida += static_cast<char>(0xC0 | (cp >> 6));
        saida += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        saida += static_cast<char>(0xE0 | (cp >> 12));
        saida += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        saida += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        saida += static_cast<char>(0xF0 | (cp >> 18));
        saida += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        saida += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        saida += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::optional<std::string> utf8_de_utf16le(std::span<const std::byte> bytes) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    auto unidade = [&](std::size_t i) {
        return static_cast<std::uint32_t>(bytes[2 * i]) |
               (static_cast<std::uint32_t>(bytes[2 * i + 1]) << 8);
    };
    const std::size_t total = bytes.size() / 2;
    std::string saida;
    saida.reserve(total);
    for (std::size_t i = 0; i < total; ++i) {
        std::uint32_t u = unidade(i);
        if (u >= 0xDC00 && u <= 0xDFFF) return std::nullopt;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 == total) return std::nullopt;
            std::uint32_t baixa = unidade(i + 1);
            if (baixa < 0xDC00 || baixa > 0xDFFF) return std::nullopt;
            u = 0x10000 + ((u - 0xD800) << 10) + (baixa - 0xDC00);
            ++i;
        }
        acrescentar_utf8(saida, u);
    }
    return saida;
}

}  // namespace nuvra::plataforma
