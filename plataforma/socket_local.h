// Local stream sockets: the service's listening side and the blocking client both programs use.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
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
    // Whatever was written is still delivered: the peer reads it, then the end of the stream.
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

// Wakes a server waiting in EscutaLocal::proximo_pedido, from any thread: the service's stop.
// Once rung it stays rung, so a stop that comes before the wait is not missed.
class Despertador {
  public:
    Despertador();
    Despertador(const Despertador&) = delete;
    Despertador& operator=(const Despertador&) = delete;
    ~Despertador();

    void despertar();

    struct Estado;
    const Estado& estado() const { return *estado_; }

  private:
    std::unique_ptr<Estado> estado_;
};

// How long a client has to send its request line after connecting, and again to take its
// reply: a client writes its one line right after connecting, so a few seconds are plenty even
// on a loaded machine. The application's client retries its connection
// (tentativas_conexao attempts, intervalo_tentativas apart) for longer than one connection may
// hold a named pipe, request and reply together, so a silent client cannot make it give up.
inline constexpr std::chrono::seconds prazo_conexao_padrao{3};
inline constexpr int tentativas_conexao = 101;
inline constexpr std::chrono::milliseconds intervalo_tentativas{100};
static_assert(intervalo_tentativas * (tentativas_conexao - 1) > 2 * prazo_conexao_padrao);

// A connection with the request line read from it: up to and including its first line feed,
// up to the end of the stream, or `limite` bytes, never a byte more. An error when reading
// failed or the bound passed first.
struct PedidoLocal {
    ConexaoLocal conexao;
    Resultado<std::string> linha;
};

class EscutaLocal {
  public:
    // Removes a stale socket left at the path (never any other kind of file), binds, makes the
    // path connectable by every local user (mode 0666) and listens.
    [[nodiscard]] static Resultado<EscutaLocal> abrir(const std::filesystem::path& caminho);
    EscutaLocal(EscutaLocal&& outra) noexcept;
    EscutaLocal& operator=(EscutaLocal&&) = delete;
    EscutaLocal(const EscutaLocal&) = delete;
    ~EscutaLocal();

    // Waits for the next request, each connection's line read within `prazo` of its arrival.
    // On Linux the socket keeps listening and every waiting connection is read at once; the
    // first whose line is in, in the order they came, is returned. The queue is fair between
    // users: when it is full, only the user who holds the most waiting connections gives one
    // up, never one that is sending its line. A named pipe has one client at a time. Once
    // `despertador` has rung nobody new is taken and nothing more is read: the connections
    // whose line was already in are still returned one by one, then nothing; the others are
    // dropped unanswered (on a pipe, the one whose line was being read). An error when this
    // listener takes nobody any more: a new one must be opened.
    [[nodiscard]] Resultado<std::optional<PedidoLocal>> proximo_pedido(
        const Despertador& despertador, std::size_t limite, std::chrono::milliseconds prazo);
    // Called once a reply is complete, with its connection still open: a named pipe makes its
    // next instance here, so the name is never free. False when this listener takes nobody
    // any more: a new one must be opened.
    [[nodiscard]] bool admitir_novas();

    struct Estado;
    explicit EscutaLocal(std::unique_ptr<Estado> estado);

  private:
    std::unique_ptr<Estado> estado_;
};

// Adds what one read brought to a request line being collected; true when the line is
// complete (a line feed came, or `limite` bytes are in). Bytes after the line feed are dropped.
bool juntar_linha(std::string& linha, std::string_view parte, std::size_t limite);

}  // namespace nuvra::plataforma
