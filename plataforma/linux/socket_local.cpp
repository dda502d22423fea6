#include "plataforma/socket_local.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace nuvra::plataforma {

struct ConexaoLocal::Estado {
    int fd = -1;
    ~Estado() {
        if (fd >= 0) ::close(fd);
    }
};

struct EscutaLocal::Estado {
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

ConexaoLocal conexao(int fd) {
    return ConexaoLocal(std::unique_ptr<ConexaoLocal::Estado>(new ConexaoLocal::Estado{fd}));
}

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

std::filesystem::path caminho_socket_padrao() {
    return "/run/nuvra-dorvi-servico.sock";
}

ConexaoLocal::ConexaoLocal() = default;

ConexaoLocal::ConexaoLocal(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}

ConexaoLocal::ConexaoLocal(ConexaoLocal&& outra) noexcept
    : estado_(std::move(outra.estado_)), prazo_(outra.prazo_) {}

ConexaoLocal& ConexaoLocal::operator=(ConexaoLocal&& outra) noexcept {
    if (this != &outra) {
        estado_ = std::move(outra.estado_);
        prazo_ = outra.prazo_;
    }
    return *this;
}

ConexaoLocal::~ConexaoLocal() = default;

// The close after the next bind hands the reply over.
void ConexaoLocal::concluir() {}

void ConexaoLocal::fechar() {
    estado_.reset();
}

namespace {

Resultado<void> esperar(int fd, const std::optional<std::chrono::steady_clock::time_point>& prazo,
                        short eventos) {
    if (!prazo) return {};
    for (;;) {
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
            *prazo - std::chrono::steady_clock::now());
        if (resta.count() <= 0) return falha(texto_erro_sistema(ETIMEDOUT));
        pollfd p{fd, eventos, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(resta.count(), 60'000)));
        if (r > 0) return {};
        if (r < 0 && errno != EINTR) return erro_atual();
    }
}

}  // namespace

Resultado<std::size_t> ConexaoLocal::ler(char* destino, std::size_t n) {
    for (;;) {
        if (auto e = esperar(descritor(estado_), prazo_, POLLIN); !e)
            return std::unexpected(e.error());
        const ssize_t r = ::recv(descritor(estado_), destino, n, 0);
        if (r >= 0) return static_cast<std::size_t>(r);
        if (errno == EINTR) continue;
        if (errno == ECONNRESET) return 0;
        return erro_atual();
    }
}

Resultado<void> ConexaoLocal::escrever(std::string_view bytes) {
    while (!bytes.empty()) {
        if (auto e = esperar(descritor(estado_), prazo_, POLLOUT); !e) return e;
        const ssize_t r = ::send(descritor(estado_), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (r < 0) {
            if (errno == EINTR) continue;
            return erro_atual();
        }
        bytes.remove_prefix(static_cast<std::size_t>(r));
    }
    return {};
}

void ConexaoLocal::encerrar_envio() {
    ::shutdown(descritor(estado_), SHUT_WR);
}

Peer ConexaoLocal::peer() const {
    ucred c{};
    socklen_t n = sizeof c;
    if (::getsockopt(descritor(estado_), SOL_SOCKET, SO_PEERCRED, &c, &n) != 0 || n != sizeof c)
        return {};
    return Peer{static_cast<std::uint32_t>(c.pid), static_cast<std::uint32_t>(c.uid)};
}

Resultado<ConexaoLocal> conectar_local(const std::filesystem::path& caminho) {
    auto e = endereco(caminho);
    if (!e) return std::unexpected(e.error());
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return erro_atual();
        ConexaoLocal aberta = conexao(fd);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&*e), sizeof *e) == 0) return aberta;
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
    EscutaLocal escuta(std::unique_ptr<EscutaLocal::Estado>(new EscutaLocal::Estado{fd}));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*e), sizeof *e) != 0) return erro_atual();
    if (::chmod(e->sun_path, 0666) != 0) return erro_atual();
    // At most one connection waits in the queue; the others are refused and retry.
    if (::listen(fd, 0) != 0) return erro_atual();
    return escuta;
}

EscutaLocal::EscutaLocal(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}

EscutaLocal::EscutaLocal(EscutaLocal&& outra) noexcept = default;

EscutaLocal::~EscutaLocal() = default;

Resultado<ConexaoLocal> EscutaLocal::aceitar() {
    for (;;) {
        const int fd = ::accept4(descritor(estado_), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) return conexao(fd);
        if (errno != EINTR) return erro_atual();
    }
}

// A listening local socket that is shut down for reading refuses connections at once, while its
// queue can still be accepted: there is no moment in which a client gets queued and then dropped.
void EscutaLocal::recusar_novas() {
    ::shutdown(descritor(estado_), SHUT_RD);
}

std::optional<ConexaoLocal> EscutaLocal::aceitar_pendente() {
    pollfd p{descritor(estado_), POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return std::nullopt;
    const int fd = ::accept4(descritor(estado_), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return std::nullopt;
    // Served like any other connection: blocking, with its own deadline.
    ::fcntl(fd, F_SETFL, 0);
    return conexao(fd);
}

}  // namespace nuvra::plataforma
