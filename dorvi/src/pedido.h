// The client of the service's request protocol: one request, one reply.
#pragma once

#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/resultado.h"
#include "comum/protocolo.h"
#include "plataforma/socket_local.h"

namespace nuvra::dorvi {

// A file the request names by its path, where that path has no text form.
inline constexpr std::string_view texto_caminho_invalido =
    "O caminho da pasta temporária não é um texto válido.";

inline constexpr std::string_view texto_servico_parado =
    "O serviço do Nuvra Dorvi não está rodando. Reinstale o Nuvra Dorvi.";

// Up to 101 calls of `abrir`, with `esperar` between two of them (100 waits in all).
[[nodiscard]] Resultado<plataforma::ConexaoLocal> abrir_com_tentativas(
    const std::function<Resultado<plataforma::ConexaoLocal>()>& abrir,
    const std::function<void()>& esperar);

// Sends `pedido` as one line and returns the reply's `resultado` (null when absent), or the
// failure text: the service's own `erro`, or one of the client's texts.
[[nodiscard]] Resultado<nlohmann::json> enviar_pedido(const Pedido& pedido);

}  // namespace nuvra::dorvi
