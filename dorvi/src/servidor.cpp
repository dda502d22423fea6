#include "dorvi/src/servidor.h"

#include <cstdlib>
#include <string_view>

#include "comum/configuracao.h"
#include "comum/texto.h"

namespace nuvra::dorvi {

std::string endereco_servidor() {
    std::string_view endereco = config::servidor_padrao;
    if (const char* variavel = std::getenv("NUVRA_DORVI_SERVIDOR");
        variavel != nullptr && utf8_valido(variavel)) {
        endereco = variavel;
    }
    while (endereco.ends_with('/'))
        endereco.remove_suffix(1);
    return std::string(endereco);
}

}  // namespace nuvra::dorvi
