#include "base/leitura.h"

namespace nuvra {

// "e": close-on-exec.
std::FILE* abrir_para_ler(const std::filesystem::path& caminho) {
    return std::fopen(caminho.c_str(), "rbe");
}

}  // namespace nuvra
