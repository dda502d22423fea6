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

    // Bytes received into `destino`, never waiting: none when nothing has come, 0 at end of
    // stream. An interrupted receive is repeated.
    [[nodiscard]] Resultado<std::optional<std::size_t>> receber(std::span<char> destino);
    // Sends all of `dados` without waiting: what the system cannot take at once, or a peer that
    // has gone away, is a failure, never a signal.
    [[nodiscard]] Resultado<void> enviar(std::string_view dados);

    // The open connection as the system knows it; only plataforma/ sees its insides.
    struct Estado;
    explicit ConexaoLoopback(std::unique_ptr<Estado> estado);

  private:
    friend class EscutaLoopback;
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
    // Waits at most `limite` until a connection is waiting to be accepted or one of `conexoes`
    // has something to receive (bytes, its end or a failure); an interrupted wait ends early.
    [[nodiscard]] Resultado<void> esperar(std::span<const ConexaoLoopback* const> conexoes,
                                          std::chrono::milliseconds limite);

    struct Estado;
    EscutaLoopback(std::unique_ptr<Estado> estado, std::uint16_t porta);

  private:
    std::unique_ptr<Estado> estado_;
    std::uint16_t porta_;
};

}  // namespace nuvra::plataforma
