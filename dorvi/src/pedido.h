// The client of the service's request protocol: one request, one reply.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "comum/resultado.h"
#include "plataforma/cliente_pipe.h"

namespace nuvra::dorvi {

inline constexpr std::string_view texto_servico_parado =
    "O serviço do Nuvra Dorvi não está rodando. Reinstale o Nuvra Dorvi.";

// NUVRA_DORVI_PIPE when present, else the system socket.
std::filesystem::path caminho_pipe();

// Up to 101 calls of `abrir`, with `esperar` between two of them (100 waits in all).
Resultado<plataforma::ConexaoPipe> abrir_com_tentativas(
    const std::function<Resultado<plataforma::ConexaoPipe>()>& abrir,
    const std::function<void()>& esperar);

// Sends `pedido` as one line and returns the reply's `resultado` (null when absent), or the
// failure text: the service's own `erro`, or one of the client's texts.
Resultado<nlohmann::json> enviar_pedido(const nlohmann::json& pedido);

}  // namespace nuvra::dorvi
