// The rule both systems apply to the service's own folders.
#include "plataforma/pasta_servico.h"

namespace nuvra::plataforma {

std::optional<std::string> motivo_recusa(const PastaVista& vista) {
    if (vista.link) return "é um link";
    if (!vista.pasta) return "não é uma pasta";
    if (!vista.dono_proprio) return "de outro dono";
    return std::nullopt;
}

}  // namespace nuvra::plataforma
