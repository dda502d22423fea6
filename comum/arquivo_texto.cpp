#include "comum/arquivo_texto.h"

#include <cstdio>
#include <memory>
#include <new>

#include "base/leitura.h"

namespace nuvra {

std::optional<std::string> ler_texto_arquivo(const std::filesystem::path& caminho) {
    // The service starts programs as other users: none of them may inherit what it reads.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> arquivo(abrir_para_ler(caminho),
                                                                  &std::fclose);
    if (!arquivo) return std::nullopt;
    try {
        std::string texto;
        char bloco[8'192];
        std::size_t lidos;
        while ((lidos = std::fread(bloco, 1, sizeof bloco, arquivo.get())) > 0)
            texto.append(bloco, lidos);
        if (std::ferror(arquivo.get())) return std::nullopt;
        return texto;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace nuvra
