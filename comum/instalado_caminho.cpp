#include "comum/instalado.h"

namespace nuvra {

std::filesystem::path caminho_exe(std::string_view exe) {
    std::filesystem::path caminho;
    while (!exe.empty()) {
        const auto fim = exe.find_first_of("/\\");
        const auto parte = exe.substr(0, fim);
        if (!parte.empty()) caminho /= std::filesystem::path(parte);
        if (fim == std::string_view::npos) break;
        exe.remove_prefix(fim + 1);
    }
    return caminho;
}

}  // namespace nuvra
