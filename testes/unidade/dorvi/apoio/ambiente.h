// A temporary folder and environment variables that put themselves back, from the shared
// support.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "testes/apoio/caixa.h"

namespace nuvra::dorvi::teste {

// A caixa seen as the core's tests name it.
class PastaTemporaria {
  public:
    const std::filesystem::path& caminho() const { return caixa_.raiz(); }
    const nuvra::teste::Caixa& caixa() const { return caixa_; }

  private:
    nuvra::teste::Caixa caixa_;
};

using nuvra::teste::Variavel;

inline void gravar(const std::filesystem::path& caminho, std::string_view texto) {
    nuvra::teste::gravar_arquivo(caminho, texto);
}

inline std::string ler(const std::filesystem::path& caminho) {
    return nuvra::teste::ler_arquivo(caminho);
}

}  // namespace nuvra::dorvi::teste
