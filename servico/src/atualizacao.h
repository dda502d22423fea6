// The application's self-update through the service.
#pragma once

#include <string>

#include "base/resultado.h"
#include "plataforma/socket_local.h"

namespace nuvra::servico {

using plataforma::Peer;

// Checks and stages the setup program and hands it to a thread of its own; success is the
// text for the reply's `resultado`.
[[nodiscard]] Resultado<std::string> tratar_atualizar_dorvi(const std::string& arquivo,
                                                            const std::string& assinatura,
                                                            const Peer& cliente);

// Runs, on the calling thread, a hand-off accepted when no thread could be started for it. The
// pipe server calls it once the answer is out and the connection closed.
void rodar_entrega_pendente();

}  // namespace nuvra::servico
