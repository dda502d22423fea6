// The socket server: one connection at a time, one request line and one reply line each.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>

#include "plataforma/socket_local.h"
#include "servico/src/raizes.h"

namespace nuvra::servico {

// How long one connection may take to send its request, and again to take its reply. A client
// writes its one line right after connecting, so a few seconds are plenty even on a loaded
// machine; and while a silent client is held nobody else is served, whereas the application
// gives up after about 10 s of retries: the bound must leave room for its other attempts.
inline constexpr std::chrono::seconds prazo_conexao_padrao{3};

struct OpcoesServidor {
    std::filesystem::path socket = plataforma::caminho_socket_servico();
    std::chrono::milliseconds prazo_conexao = prazo_conexao_padrao;
};

// Returns only when it finds `parar` set. Whoever sets it connects once to the socket
// afterwards, so a server waiting for a client wakes up.
void servir_pipe(const Raizes& raizes, const std::atomic<bool>& parar,
                 const OpcoesServidor& opcoes = {});

}  // namespace nuvra::servico
