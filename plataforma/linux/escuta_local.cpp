#include "plataforma/escuta_local.h"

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

ConexaoLocal::ConexaoLocal(ConexaoLocal&& outra) noexcept
    : descritor_(std::exchange(outra.descritor_, -1)) {}

ConexaoLocal& ConexaoLocal::operator=(ConexaoLocal&& outra) noexcept {
    if (this != &outra) {
        fechar(descritor_);
        descritor_ = std::exchange(outra.descritor_, -1);
    }
    return *this;
}

ConexaoLocal::~ConexaoLocal() {
    fechar(descritor_);
}

void ConexaoLocal::preparar_leitura(std::chrono::milliseconds limite) {
    int flags = ::fcntl(descritor_, F_GETFL);
    if (flags >= 0) ::fcntl(descritor_, F_SETFL, flags & ~O_NONBLOCK);
    auto micro = std::chrono::duration_cast<std::chrono::microseconds>(limite).count();
    timeval tempo{.tv_sec = static_cast<time_t>(micro / 1'000'000),
                  .tv_usec = static_cast<suseconds_t>(micro % 1'000'000)};
    ::setsockopt(descritor_, SOL_SOCKET, SO_RCVTIMEO, &tempo, sizeof tempo);
}

Resultado<std::size_t> ConexaoLocal::receber(std::span<char> destino) {
    for (;;) {
        ssize_t n = ::recv(descritor_, destino.data(), destino.size(), 0);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return falha_sistema();
    }
}

Resultado<void> ConexaoLocal::enviar(std::string_view dados) {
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

Resultado<EscutaLocal> EscutaLocal::abrir_loopback() {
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
    return EscutaLocal(descritor, ntohs(endereco.sin_port));
}

EscutaLocal::EscutaLocal(EscutaLocal&& outra) noexcept
    : descritor_(std::exchange(outra.descritor_, -1)), porta_(outra.porta_) {}

EscutaLocal& EscutaLocal::operator=(EscutaLocal&& outra) noexcept {
    if (this != &outra) {
        fechar(descritor_);
        descritor_ = std::exchange(outra.descritor_, -1);
        porta_ = outra.porta_;
    }
    return *this;
}

EscutaLocal::~EscutaLocal() {
    fechar(descritor_);
}

Resultado<void> EscutaLocal::nao_bloquear() {
    int flags = ::fcntl(descritor_, F_GETFL);
    if (flags < 0 || ::fcntl(descritor_, F_SETFL, flags | O_NONBLOCK) != 0) return falha_sistema();
    return {};
}

Resultado<std::optional<ConexaoLocal>> EscutaLocal::aceitar() {
    for (;;) {
        int conexao = ::accept4(descritor_, nullptr, nullptr, SOCK_CLOEXEC);
        if (conexao >= 0) return std::optional<ConexaoLocal>(ConexaoLocal(conexao));
        if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<ConexaoLocal>();
        // A connection the peer dropped before it was taken is not a failure of the listener.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return falha_sistema();
    }
}

}  // namespace nuvra::plataforma
