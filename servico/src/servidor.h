// The socket server: one request handled at a time, one request line and one reply line each.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>

#include "plataforma/socket_local.h"
#include "servico/src/raizes.h"

namespace nuvra::servico {

struct OpcoesServidor {
    std::filesystem::path socket = plataforma::caminho_socket_servico();
    // How long one connection may take to send its request, and again to take its reply.
    std::chrono::milliseconds prazo_conexao = plataforma::prazo_conexao_padrao;
};

// Returns once `parar` is set and the requests read in full by then are answered. Whoever sets
// it rings `despertador` afterwards, so a server waiting for clients wakes up.
void servir_pipe(const Raizes& raizes, const std::atomic<bool>& parar,
                 const plataforma::Despertador& despertador, const OpcoesServidor& opcoes = {});

}  // namespace nuvra::servico
