#include "servico/src/atualizacao.h"

namespace nuvra::servico {

Resultado<std::string> tratar_atualizar_dorvi(const std::string&, const std::string&, const Peer&) {
    return falha("Atualização ainda não disponível.");
}

void reabrir_aplicativo() {}

}  // namespace nuvra::servico
