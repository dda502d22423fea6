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

namespace {

std::filesystem::path caminho_ou_bytes(std::string_view texto) {
    return caminho_de_texto(texto).value_or(std::filesystem::path(texto));
}

}  // namespace

std::filesystem::path raiz_programas(const std::optional<std::string>& programas_do_sistema,
                                     const std::filesystem::path& padrao) {
    return (programas_do_sistema ? caminho_ou_bytes(*programas_do_sistema) : padrao) / "Nuvra";
}

std::filesystem::path pasta_programa(const std::filesystem::path& raiz, std::string_view id) {
    return raiz / caminho_ou_bytes(id);
}

std::filesystem::path caminho_programa(const std::filesystem::path& pasta_programa,
                                       std::string_view versao, std::string_view exe) {
    return pasta_programa / caminho_ou_bytes(versao) / caminho_exe(exe);
}

}  // namespace nuvra
