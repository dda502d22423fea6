// A one-shot TCP listener on the loopback interface and the connections it accepts.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "base/resultado.h"

namespace nuvra::plataforma {

class ConexaoLoopback {
  public:
    ConexaoLoopback(ConexaoLoopback&& outra) noexcept;
    ConexaoLoopback& operator=(ConexaoLoopback&& outra) noexcept;
    ConexaoLoopback(const ConexaoLoopback&) = delete;
    ConexaoLoopback& operator=(const ConexaoLoopback&) = delete;
    ~ConexaoLoopback();

    // Back to blocking mode, each receive waiting at most `limite`. Failures are ignored: the
    // reading then only lasts longer.
    void preparar_leitura(std::chrono::milliseconds limite);
    // Bytes received into `destino`; 0 at end of stream. A time-out is a failure. An
    // interrupted receive is repeated.
    [[nodiscard]] Resultado<std::size_t> receber(std::span<char> destino);
    // Sends all of `dados`; a peer that has gone away is a failure, never a signal.
    [[nodiscard]] Resultado<void> enviar(std::string_view dados);

    // The open connection as the system knows it; only plataforma/ sees its insides.
    struct Estado;
    explicit ConexaoLoopback(std::unique_ptr<Estado> estado);

  private:
    std::unique_ptr<Estado> estado_;
};

class EscutaLoopback {
  public:
    // Binds 127.0.0.1 on a port the system chooses and starts listening.
    [[nodiscard]] static Resultado<EscutaLoopback> abrir_loopback();

    EscutaLoopback(EscutaLoopback&& outra) noexcept;
    EscutaLoopback& operator=(EscutaLoopback&& outra) noexcept;
    EscutaLoopback(const EscutaLoopback&) = delete;
    EscutaLoopback& operator=(const EscutaLoopback&) = delete;
    ~EscutaLoopback();

    std::uint16_t porta() const { return porta_; }
    [[nodiscard]] Resultado<void> nao_bloquear();
    // A waiting connection, or none when no connection is waiting (non-blocking mode).
    [[nodiscard]] Resultado<std::optional<ConexaoLoopback>> aceitar();

    struct Estado;
    EscutaLoopback(std::unique_ptr<Estado> estado, std::uint16_t porta);

  private:
    std::unique_ptr<Estado> estado_;
    std::uint16_t porta_;
};

}  // namespace nuvra::plataforma
