// Carrying out a request: the complete reply object for the socket.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "comum/resultado.h"
#include "plataforma/arquivo.h"
#include "plataforma/socket_local.h"
#include "servico/src/pedido.h"
#include "servico/src/raizes.h"

namespace nuvra::servico {

nlohmann::json resposta_falha(std::string erro);
nlohmann::json resposta_sucesso(nlohmann::json resultado);

// Never fails: every failure becomes a failure reply. `cliente` matters to the self-update only.
nlohmann::json tratar_pedido(const Raizes& raizes, const Pedido& pedido,
                             const plataforma::Peer& cliente);

// The whole package file, at most 4 GiB, read once; `em_ordem` follows the bytes as they come
// in (see plataforma::ler_arquivo_regular).
Resultado<plataforma::Bytes> ler_arquivo(
    const std::filesystem::path& caminho,
    const std::function<void(std::string_view)>& em_ordem = {});

}  // namespace nuvra::servico
