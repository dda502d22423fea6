// Local stream sockets: the service's listening side and the blocking client both programs use.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "base/resultado.h"

namespace nuvra::plataforma {

// Who the client is, as the system needs it to act with the client's rights (see
// arquivo_cliente.h); only plataforma/ sees its insides.
struct IdentidadeCliente;

// The process at the other end of a connection, as the kernel reports it. The uid stands for
// the user's session. Zero pid and no uid when the kernel cannot tell; no identity when the
// system could not give it.
struct Peer {
    std::uint32_t pid = 0;
    std::optional<std::uint32_t> uid;
    std::shared_ptr<const IdentidadeCliente> identidade;
};

// NUVRA_DORVI_PIPE when set and not empty, else caminho_socket_padrao().
std::filesystem::path caminho_socket_servico();
// Where the service listens on this system.
std::filesystem::path caminho_socket_padrao();

class ConexaoLocal {
  public:
    ConexaoLocal();
    ConexaoLocal(ConexaoLocal&& outra) noexcept;
    ConexaoLocal& operator=(ConexaoLocal&& outra) noexcept;
    ConexaoLocal(const ConexaoLocal&) = delete;
    ConexaoLocal& operator=(const ConexaoLocal&) = delete;
    ~ConexaoLocal();

    // Up to `n` bytes; 0 means the peer has closed its end. Interrupted reads are repeated.
    [[nodiscard]] Resultado<std::size_t> ler(char* destino, std::size_t n);
    // All of the bytes, in as many writes as it takes; a departed peer is an error, not a signal.
    [[nodiscard]] Resultado<void> escrever(std::string_view bytes);
    // From now on a read or write that would wait past this moment fails with ETIMEDOUT's text.
    void definir_prazo(std::chrono::steady_clock::time_point prazo) { prazo_ = prazo; }
    // Tells the peer nothing more will be written (it reads the end of the stream).
    void encerrar_envio();
    // On Windows the client's identity is that of the last message read: ask after reading.
    Peer peer() const;
    // The reply is complete. Where the connection is the listening endpoint itself (a named pipe
    // instance) the client is given the time to take it and the connection ends here, so that
    // the next endpoint can be made; elsewhere nothing happens before it is closed.
    void concluir();
    void fechar();

    // The open connection as the system knows it; only plataforma/ sees its insides.
    struct Estado;
    explicit ConexaoLocal(std::unique_ptr<Estado> estado);

  private:
    friend bool servido_pelo_sistema(const ConexaoLocal& conexao);
    std::unique_ptr<Estado> estado_;
    std::optional<std::chrono::steady_clock::time_point> prazo_;
};

// The failure text of EscutaLocal::abrir when the endpoint's access list cannot be built.
inline constexpr std::string_view falha_descritor = "descritor de segurança";

// One attempt to connect; the failure text is the system's.
[[nodiscard]] Resultado<ConexaoLocal> conectar_local(const std::filesystem::path& caminho);

// Whether the server end of a client's connection is held by the service, which runs as the
// system's own account: on Windows, anyone able to make an instance of the name could answer
// otherwise. The Linux socket lies in a folder only root may write, so there it is true.
[[nodiscard]] bool servido_pelo_sistema(const ConexaoLocal& conexao);

class EscutaLocal {
  public:
    // Removes a stale socket left at the path (never any other kind of file), binds, makes the
    // path connectable by every local user (mode 0666) and listens.
    [[nodiscard]] static Resultado<EscutaLocal> abrir(const std::filesystem::path& caminho);
    EscutaLocal(EscutaLocal&& outra) noexcept;
    EscutaLocal& operator=(EscutaLocal&&) = delete;
    EscutaLocal(const EscutaLocal&) = delete;
    ~EscutaLocal();

    // Waits for the next connection.
    [[nodiscard]] Resultado<ConexaoLocal> aceitar();
    // Refuses every later connection at once (the client retries), while those already queued
    // can still be taken with aceitar_pendente.
    void recusar_novas();
    // A connection that was queued before recusar_novas, without waiting.
    std::optional<ConexaoLocal> aceitar_pendente();
    // Lets connections in again after recusar_novas. False when this listener takes nobody any
    // more: a new one must be opened.
    [[nodiscard]] bool admitir_novas();

    struct Estado;
    explicit EscutaLocal(std::unique_ptr<Estado> estado);

  private:
    std::unique_ptr<Estado> estado_;
};

}  // namespace nuvra::plataforma
