#include "testes/apoio/caixa.h"

namespace nuvra::teste {

std::string no_wine(std::string_view caminho) {
    std::string texto = "Z:";
    for (const char c : caminho)
        texto += c == '/' ? '\\' : c;
    return texto;
}

}  // namespace nuvra::teste
