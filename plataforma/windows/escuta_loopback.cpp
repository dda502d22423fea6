#include "plataforma/escuta_loopback.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <utility>
#include <vector>

namespace nuvra::plataforma {

struct ConexaoLoopback::Estado {
    SOCKET s = INVALID_SOCKET;
    ~Estado() {
        if (s != INVALID_SOCKET) ::closesocket(s);
    }
};

struct EscutaLoopback::Estado {
    SOCKET s = INVALID_SOCKET;
    ~Estado() {
        if (s != INVALID_SOCKET) ::closesocket(s);
    }
};

namespace {

template <typename T>
SOCKET soquete(const std::unique_ptr<T>& estado) {
    return estado ? estado->s : INVALID_SOCKET;
}

std::unexpected<std::string> falha_sistema() {
    return falha(texto_erro_sistema(::WSAGetLastError()));
}

// Winsock is started once for the process and left running until it ends.
Resultado<void> iniciar_winsock() {
    static int erro = -1;
    static std::once_flag uma_vez;
    std::call_once(uma_vez, [] {
        WSADATA dados;
        erro = ::WSAStartup(MAKEWORD(2, 2), &dados);
    });
    if (erro != 0) return falha(texto_erro_sistema(erro));
    return {};
}

}  // namespace

ConexaoLoopback::ConexaoLoopback(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}

ConexaoLoopback::ConexaoLoopback(ConexaoLoopback&& outra) noexcept = default;

ConexaoLoopback& ConexaoLoopback::operator=(ConexaoLoopback&& outra) noexcept = default;

ConexaoLoopback::~ConexaoLoopback() = default;

Resultado<std::optional<std::size_t>> ConexaoLoopback::receber(std::span<char> destino) {
    const int pedido = static_cast<int>(std::min<std::size_t>(destino.size(), 1 << 30));
    for (;;) {
        const int n = ::recv(soquete(estado_), destino.data(), pedido, 0);
        if (n >= 0) return std::optional<std::size_t>(static_cast<std::size_t>(n));
        const int erro = ::WSAGetLastError();
        if (erro == WSAEWOULDBLOCK) return std::optional<std::size_t>();
        if (erro != WSAEINTR) return falha_sistema();
    }
}

Resultado<void> ConexaoLoopback::enviar(std::string_view dados) {
    while (!dados.empty()) {
        const int pedido = static_cast<int>(std::min<std::size_t>(dados.size(), 1 << 30));
        const int n = ::send(soquete(estado_), dados.data(), pedido, 0);
        if (n == SOCKET_ERROR) {
            if (::WSAGetLastError() == WSAEINTR) continue;
            return falha_sistema();
        }
        dados.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Resultado<EscutaLoopback> EscutaLoopback::abrir_loopback() {
    if (auto iniciado = iniciar_winsock(); !iniciado) return std::unexpected(iniciado.error());
    SOCKET s =
        ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return falha_sistema();
    // No other program may bind the same port over ours and take the browser's
    // callback.
    const BOOL exclusivo = TRUE;
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    endereco.sin_port = 0;
    int tamanho = sizeof endereco;
    if (::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusivo),
                     sizeof exclusivo) != 0 ||
        ::bind(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
        ::listen(s, SOMAXCONN) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) {
        auto erro = falha_sistema();
        ::closesocket(s);
        return erro;
    }
    return EscutaLoopback(std::unique_ptr<Estado>(new Estado{s}), ntohs(endereco.sin_port));
}

EscutaLoopback::EscutaLoopback(std::unique_ptr<Estado> estado, std::uint16_t porta)
    : estado_(std::move(estado)), porta_(porta) {}

EscutaLoopback::EscutaLoopback(EscutaLoopback&& outra) noexcept = default;

EscutaLoopback& EscutaLoopback::operator=(EscutaLoopback&& outra) noexcept = default;

EscutaLoopback::~EscutaLoopback() = default;

Resultado<void> EscutaLoopback::nao_bloquear() {
    u_long nao_bloquear = 1;
    if (::ioctlsocket(soquete(estado_), FIONBIO, &nao_bloquear) != 0) return falha_sistema();
    return {};
}

Resultado<std::optional<ConexaoLoopback>> EscutaLoopback::aceitar() {
    for (;;) {
        const SOCKET conexao = ::accept(soquete(estado_), nullptr, nullptr);
        if (conexao != INVALID_SOCKET) {
            auto estado =
                std::unique_ptr<ConexaoLoopback::Estado>(new ConexaoLoopback::Estado{conexao});
            // Receives and sends never wait, whatever mode the listener is in.
            u_long nao_bloquear = 1;
            if (::ioctlsocket(conexao, FIONBIO, &nao_bloquear) != 0) return falha_sistema();
            return std::optional<ConexaoLoopback>(ConexaoLoopback(std::move(estado)));
        }
        const int erro = ::WSAGetLastError();
        if (erro == WSAEWOULDBLOCK) return std::optional<ConexaoLoopback>();
        // A connection the peer dropped before it was taken is not a failure of the
        // listener.
        if (erro == WSAEINTR || erro == WSAECONNRESET) continue;
        return falha_sistema();
    }
}

Resultado<void> EscutaLoopback::esperar(std::span<const ConexaoLoopback* const> conexoes,
                                        std::chrono::milliseconds limite) {
    std::vector<WSAPOLLFD> soquetes;
    soquetes.reserve(conexoes.size() + 1);
    soquetes.push_back({.fd = soquete(estado_), .events = POLLRDNORM, .revents = 0});
    for (const ConexaoLoopback* conexao : conexoes)
        soquetes.push_back({.fd = soquete(conexao->estado_), .events = POLLRDNORM, .revents = 0});
    const auto espera = std::clamp<std::chrono::milliseconds::rep>(limite.count(), 0, INT_MAX);
    if (::WSAPoll(soquetes.data(), static_cast<ULONG>(soquetes.size()), static_cast<INT>(espera)) ==
            SOCKET_ERROR &&
        ::WSAGetLastError() != WSAEINTR)
        return falha_sistema();
    return {};
}

}  // namespace nuvra::plataforma
