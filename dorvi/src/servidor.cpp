#include "dorvi/src/servidor.h"

#include <string>
#include <string_view>

#include "base/texto.h"
#include "comum/configuracao.h"
#include "plataforma/ambiente.h"

namespace nuvra::dorvi {

std::string endereco_servidor() {
    const auto variavel = plataforma::variavel_ambiente("NUVRA_DORVI_SERVIDOR");
    std::string_view endereco = config::servidor_padrao;
    if (variavel && utf8_valido(*variavel)) endereco = *variavel;
    while (endereco.ends_with('/'))
        endereco.remove_suffix(1);
    return std::string(endereco);
}

}  // namespace nuvra::dorvi
