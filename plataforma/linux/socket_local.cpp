#include "plataforma/socket_local.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace nuvra::plataforma {

namespace {

std::unexpected<std::string> erro_atual() {
    return falha(texto_erro_sistema(errno));
}

Resultado<sockaddr_un> endereco(const std::filesystem::path& caminho) {
    sockaddr_un e{};
    e.sun_family = AF_UNIX;
    const std::string& s = caminho.native();
    if (s.empty() || s.size() >= sizeof(e.sun_path) || s.find('\0') != std::string::npos)
        return falha(texto_erro_sistema(ENAMETOOLONG));
    std::memcpy(e.sun_path, s.data(), s.size());
    return e;
}

}  // namespace

std::filesystem::path caminho_socket_servico() {
    const char* v = std::getenv("NUVRA_DORVI_PIPE");
    if (v != nullptr && *v != '\0') return v;
    return "/run/nuvra-dorvi-servico.sock";
}

ConexaoLocal::ConexaoLocal(ConexaoLocal&& outra) noexcept
    : fd_(std::exchange(outra.fd_, -1)), prazo_(outra.prazo_) {}

ConexaoLocal& ConexaoLocal::operator=(ConexaoLocal&& outra) noexcept {
    if (this != &outra) {
        fechar();
        fd_ = std::exchange(outra.fd_, -1);
        prazo_ = outra.prazo_;
    }
    return *this;
}

ConexaoLocal::~ConexaoLocal() {
    fechar();
}

void ConexaoLocal::fechar() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Resultado<void> ConexaoLocal::esperar(short eventos) {
    if (!prazo_) return {};
    for (;;) {
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
            *prazo_ - std::chrono::steady_clock::now());
        if (resta.count() <= 0) return falha(texto_erro_sistema(ETIMEDOUT));
        pollfd p{fd_, eventos, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(resta.count(), 60'000)));
        if (r > 0) return {};
        if (r < 0 && errno != EINTR) return erro_atual();
    }
}

Resultado<std::size_t> ConexaoLocal::ler(char* destino, std::size_t n) {
    for (;;) {
        if (auto e = esperar(POLLIN); !e) return std::unexpected(e.error());
        const ssize_t r = ::recv(fd_, destino, n, 0);
        if (r >= 0) return static_cast<std::size_t>(r);
        if (errno == EINTR) continue;
        if (errno == ECONNRESET) return 0;
        return erro_atual();
    }
}

Resultado<void> ConexaoLocal::escrever(std::string_view bytes) {
    while (!bytes.empty()) {
        if (auto e = esperar(POLLOUT); !e) return e;
        const ssize_t r = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (r < 0) {
            if (errno == EINTR) continue;
            return erro_atual();
        }
        bytes.remove_prefix(static_cast<std::size_t>(r));
    }
    return {};
}

void ConexaoLocal::encerrar_envio() {
    ::shutdown(fd_, SHUT_WR);
}

Peer ConexaoLocal::peer() const {
    ucred c{};
    socklen_t n = sizeof c;
    if (::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &c, &n) != 0 || n != sizeof c) return {};
    return Peer{static_cast<std::uint32_t>(c.pid), static_cast<std::uint32_t>(c.uid)};
}

Resultado<ConexaoLocal> conectar_local(const std::filesystem::path& caminho) {
    auto e = endereco(caminho);
    if (!e) return std::unexpected(e.error());
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return erro_atual();
        ConexaoLocal conexao(fd);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&*e), sizeof *e) == 0) return conexao;
        if (errno != EINTR) return erro_atual();
    }
}

Resultado<EscutaLocal> EscutaLocal::abrir(const std::filesystem::path& caminho) {
    auto e = endereco(caminho);
    if (!e) return std::unexpected(e.error());
    struct stat st {};
    if (::lstat(e->sun_path, &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(e->sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return erro_atual();
    EscutaLocal escuta(fd);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*e), sizeof *e) != 0) return erro_atual();
    if (::chmod(e->sun_path, 0666) != 0) return erro_atual();
    // At most one connection waits in the queue; the others are refused and retry.
    if (::listen(fd, 0) != 0) return erro_atual();
    return escuta;
}

EscutaLocal::EscutaLocal(EscutaLocal&& outra) noexcept : fd_(std::exchange(outra.fd_, -1)) {}

EscutaLocal::~EscutaLocal() {
    if (fd_ >= 0) ::close(fd_);
}

Resultado<ConexaoLocal> EscutaLocal::aceitar() {
    for (;;) {
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) return ConexaoLocal(fd);
        if (errno != EINTR) return erro_atual();
    }
}

// A listening local socket that is shut down for reading refuses connections at once, while its
// queue can still be accepted: there is no moment in which a client gets queued and then dropped.
void EscutaLocal::recusar_novas() {
    ::shutdown(fd_, SHUT_RD);
}

std::optional<ConexaoLocal> EscutaLocal::aceitar_pendente() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return std::nullopt;
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return std::nullopt;
    // Served like any other connection: blocking, with its own deadline.
    ::fcntl(fd, F_SETFL, 0);
    return ConexaoLocal(fd);
}

}  // namespace nuvra::plataforma
