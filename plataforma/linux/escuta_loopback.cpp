#include "plataforma/escuta_loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

namespace nuvra::plataforma {

struct ConexaoLoopback::Estado {
    int fd = -1;
    ~Estado() {
        if (fd >= 0) ::close(fd);
    }
};

struct EscutaLoopback::Estado {
    int fd = -1;
    ~Estado() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

template <typename T>
int descritor(const std::unique_ptr<T>& estado) {
    return estado ? estado->fd : -1;
}

std::unexpected<std::string> falha_sistema() {
    return falha(texto_erro_sistema(errno));
}

void fechar(int& descritor) {
    if (descritor >= 0) ::close(descritor);
    descritor = -1;
}

}  // namespace

ConexaoLoopback::ConexaoLoopback(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}

ConexaoLoopback::ConexaoLoopback(ConexaoLoopback&& outra) noexcept = default;

ConexaoLoopback& ConexaoLoopback::operator=(ConexaoLoopback&& outra) noexcept = default;

ConexaoLoopback::~ConexaoLoopback() = default;

Resultado<std::optional<std::size_t>> ConexaoLoopback::receber(std::span<char> destino) {
    for (;;) {
        ssize_t n = ::recv(descritor(estado_), destino.data(), destino.size(), MSG_DONTWAIT);
        if (n >= 0) return std::optional<std::size_t>(static_cast<std::size_t>(n));
        if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<std::size_t>();
        if (errno != EINTR) return falha_sistema();
    }
}

Resultado<void> ConexaoLoopback::enviar(std::string_view dados) {
    while (!dados.empty()) {
        ssize_t n =
            ::send(descritor(estado_), dados.data(), dados.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            return falha_sistema();
        }
        dados.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Resultado<EscutaLoopback> EscutaLoopback::abrir_loopback() {
    int descritor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descritor < 0) return falha_sistema();
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    endereco.sin_port = 0;
    socklen_t tamanho = sizeof endereco;
    if (::bind(descritor, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
        ::listen(descritor, SOMAXCONN) != 0 ||
        ::getsockname(descritor, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) {
        auto erro = falha_sistema();
        fechar(descritor);
        return erro;
    }
    return EscutaLoopback(std::unique_ptr<Estado>(new Estado{descritor}), ntohs(endereco.sin_port));
}

EscutaLoopback::EscutaLoopback(std::unique_ptr<Estado> estado, std::uint16_t porta)
    : estado_(std::move(estado)), porta_(porta) {}

EscutaLoopback::EscutaLoopback(EscutaLoopback&& outra) noexcept = default;

EscutaLoopback& EscutaLoopback::operator=(EscutaLoopback&& outra) noexcept = default;

EscutaLoopback::~EscutaLoopback() = default;

Resultado<void> EscutaLoopback::nao_bloquear() {
    const int fd = descritor(estado_);
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return falha_sistema();
    return {};
}

Resultado<std::optional<ConexaoLoopback>> EscutaLoopback::aceitar() {
    for (;;) {
        int conexao = ::accept4(descritor(estado_), nullptr, nullptr, SOCK_CLOEXEC);
        if (conexao >= 0)
            return std::optional<ConexaoLoopback>(ConexaoLoopback(
                std::unique_ptr<ConexaoLoopback::Estado>(new ConexaoLoopback::Estado{conexao})));
        if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<ConexaoLoopback>();
        // A connection the peer dropped before it was taken is not a failure of the listener.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return falha_sistema();
    }
}

Resultado<void> EscutaLoopback::esperar(std::span<const ConexaoLoopback* const> conexoes,
                                        std::chrono::milliseconds limite) {
    std::vector<pollfd> descritores;
    descritores.reserve(conexoes.size() + 1);
    descritores.push_back({.fd = descritor(estado_), .events = POLLIN, .revents = 0});
    for (const ConexaoLoopback* conexao : conexoes)
        descritores.push_back({.fd = descritor(conexao->estado_), .events = POLLIN, .revents = 0});
    const auto espera = std::clamp<std::chrono::milliseconds::rep>(limite.count(), 0, INT_MAX);
    if (::poll(descritores.data(), descritores.size(), static_cast<int>(espera)) < 0 &&
        errno != EINTR)
        return falha_sistema();
    return {};
}

}  // namespace nuvra::plataforma
