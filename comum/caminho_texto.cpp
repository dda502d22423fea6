#include "comum/caminho_texto.h"

#include "base/texto.h"

namespace nuvra {

std::optional<std::filesystem::path> caminho_de_texto(std::string_view texto) {
    try {
        return std::filesystem::path(
            std::u8string_view(reinterpret_cast<const char8_t*>(texto.data()), texto.size()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> texto_de_caminho(const std::filesystem::path& caminho) {
    try {
        const auto u8 = caminho.u8string();
        std::string texto(u8.begin(), u8.end());
        // Where paths are bytes they come back unchecked.
        if (!utf8_valido(texto)) return std::nullopt;
        return texto;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace nuvra
