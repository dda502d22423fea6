#include "plataforma/processo.h"

#include <system_error>

namespace nuvra::plataforma {

std::filesystem::path caminho_executavel() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
}

std::string nome_de_executavel(std::string_view nome) {
    return std::string(nome);
}

}  // namespace nuvra::plataforma
