#include "plataforma/escuta_loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace nuvra::plataforma {

namespace {

std::unexpected<std::string> falha_sistema() {
    return falha(texto_erro_sistema(errno));
}

void fechar(int& descritor) {
    if (descritor >= 0) ::close(descritor);
    descritor = -1;
}

}  // namespace

ConexaoLoopback::ConexaoLoopback(ConexaoLoopback&& outra) noexcept
    : descritor_(std::exchange(outra.descritor_, -1)) {}

ConexaoLoopback& ConexaoLoopback::operator=(ConexaoLoopback&& outra) noexcept {
    if (this != &outra) {
        fechar(descritor_);
        descritor_ = std::exchange(outra.descritor_, -1);
    }
    return *this;
}

ConexaoLoopback::~ConexaoLoopback() {
    fechar(descritor_);
}

void ConexaoLoopback::preparar_leitura(std::chrono::milliseconds limite) {
    int flags = ::fcntl(descritor_, F_GETFL);
    if (flags >= 0) ::fcntl(descritor_, F_SETFL, flags & ~O_NONBLOCK);
    auto micro = std::chrono::duration_cast<std::chrono::microseconds>(limite).count();
    timeval tempo{.tv_sec = static_cast<time_t>(micro / 1'000'000),
                  .tv_usec = static_cast<suseconds_t>(micro % 1'000'000)};
    ::setsockopt(descritor_, SOL_SOCKET, SO_RCVTIMEO, &tempo, sizeof tempo);
}

Resultado<std::size_t> ConexaoLoopback::receber(std::span<char> destino) {
    for (;;) {
        ssize_t n = ::recv(descritor_, destino.data(), destino.size(), 0);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return falha_sistema();
    }
}

Resultado<void> ConexaoLoopback::enviar(std::string_view dados) {
    while (!dados.empty()) {
        ssize_t n = ::send(descritor_, dados.data(), dados.size(), MSG_NOSIGNAL);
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
    return EscutaLoopback(descritor, ntohs(endereco.sin_port));
}

EscutaLoopback::EscutaLoopback(EscutaLoopback&& outra) noexcept
    : descritor_(std::exchange(outra.descritor_, -1)), porta_(outra.porta_) {}

EscutaLoopback& EscutaLoopback::operator=(EscutaLoopback&& outra) noexcept {
    if (this != &outra) {
        fechar(descritor_);
        descritor_ = std::exchange(outra.descritor_, -1);
        porta_ = outra.porta_;
    }
    return *this;
}

EscutaLoopback::~EscutaLoopback() {
    fechar(descritor_);
}

Resultado<void> EscutaLoopback::nao_bloquear() {
    int flags = ::fcntl(descritor_, F_GETFL);
    if (flags < 0 || ::fcntl(descritor_, F_SETFL, flags | O_NONBLOCK) != 0) return falha_sistema();
    return {};
}

Resultado<std::optional<ConexaoLoopback>> EscutaLoopback::aceitar() {
    for (;;) {
        int conexao = ::accept4(descritor_, nullptr, nullptr, SOCK_CLOEXEC);
        if (conexao >= 0) return std::optional<ConexaoLoopback>(ConexaoLoopback(conexao));
        if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<ConexaoLoopback>();
        // A connection the peer dropped before it was taken is not a failure of the listener.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return falha_sistema();
    }
}

}  // namespace nuvra::plataforma
