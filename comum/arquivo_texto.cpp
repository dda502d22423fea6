#include "comum/arquivo_texto.h"

#include <exception>
#include <fstream>

namespace nuvra {

std::optional<std::string> ler_texto_arquivo(const std::filesystem::path& caminho) {
    try {
        std::ifstream arquivo(caminho, std::ios::binary);
        if (!arquivo) return std::nullopt;
        std::string texto;
        char bloco[8'192];
        // `read` turns a failing buffer into badbit instead of letting its exception out.
        while (arquivo.read(bloco, sizeof bloco) || arquivo.gcount() > 0)
            texto.append(bloco, static_cast<std::size_t>(arquivo.gcount()));
        if (arquivo.bad()) return std::nullopt;
        return texto;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace nuvra
