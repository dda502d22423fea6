#include "comum/instalado.h"

#include "comum/caminho_texto.h"

namespace nuvra {

std::filesystem::path caminho_exe(std::string_view exe) {
    std::filesystem::path caminho;
    while (!exe.empty()) {
        const auto fim = exe.find_first_of("/\\");
        const auto parte = exe.substr(0, fim);
        if (!parte.empty()) caminho /= caminho_de_texto(parte).value_or(std::filesystem::path());
        if (fim == std::string_view::npos) break;
        exe.remove_prefix(fim + 1);
    }
    return caminho;
}

}  // namespace nuvra
