// The client side of the service's local socket: one connection carries one line each way.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "comum/resultado.h"

namespace nuvra::plataforma {

class ConexaoPipe {
  public:
    explicit ConexaoPipe(int descritor) : fd_(descritor) {}
    ConexaoPipe(ConexaoPipe&& outra) noexcept : fd_(outra.fd_) { outra.fd_ = -1; }
    ConexaoPipe& operator=(ConexaoPipe&&) = delete;
    ~ConexaoPipe();

    // Writes all of `texto`, in as many writes as it takes.
    Resultado<void> escrever(std::string_view texto);
    // Reads in pieces of up to 8,192 bytes until the first line feed (kept) or the end of the
    // stream; a peer that closed or reset its end counts as the end. Interrupted reads are
    // repeated.
    Resultado<std::string> ler_linha();

  private:
    int fd_;
};

// One attempt to connect to the socket at `caminho`.
Resultado<ConexaoPipe> conectar_pipe(const std::filesystem::path& caminho);

}  // namespace nuvra::plataforma
