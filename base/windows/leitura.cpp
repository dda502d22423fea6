#include "base/leitura.h"

#include <stdio.h>

namespace nuvra {

// "N": the handle is not inherited.
std::FILE* abrir_para_ler(const std::filesystem::path& caminho) {
    return _wfopen(caminho.c_str(), L"rbN");
}

}  // namespace nuvra
