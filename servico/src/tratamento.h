// Carrying out a request: the complete reply object for the socket.
#pragma once

#include <nlohmann/json.hpp>

#include "comum/protocolo.h"
#include "plataforma/socket_local.h"
#include "servico/src/raizes.h"

namespace nuvra::servico {

// Never fails: every failure becomes a failure reply. Files the request names are
// opened with `cliente`'s rights; the self-update also waits for its process.
nlohmann::json tratar_pedido(const Raizes& raizes, const Pedido& pedido,
                             const plataforma::Peer& cliente);

}  // namespace nuvra::servico
