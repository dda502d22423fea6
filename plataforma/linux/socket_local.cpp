#include "plataforma/socket_local.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "plataforma/linux/identidade_cliente.h"

namespace nuvra::plataforma {

struct ConexaoLocal::Estado {
    int fd = -1;
    ~Estado() {
        if (fd >= 0) ::close(fd);
    }
};

struct EscutaLocal::Estado {
    enum class Recusa { nenhuma, trocada, desligada };
    int fd = -1;
    std::string caminho;
    // A socket file with no socket behind it, so a client that meets it is refused; empty when
    // it could not be made.
    std::string recusa;
    Recusa recusando = Recusa::nenhuma;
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

// Called only once the peer was not ready: a ready peer costs no wait at all.
Resultado<void> esperar(int fd, std::chrono::steady_clock::time_point prazo, short eventos) {
    for (;;) {
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
            prazo - std::chrono::steady_clock::now());
        if (resta.count() <= 0) return falha(texto_erro_sistema(ETIMEDOUT));
        pollfd p{fd, eventos, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(resta.count(), 60'000)));
        if (r > 0) return {};
        if (r < 0 && errno != EINTR) return erro_atual();
    }
}

}  // namespace

// With a deadline each call is tried without blocking first, and waits only when it would block.
Resultado<std::size_t> ConexaoLocal::ler(char* destino, std::size_t n) {
    const int fd = descritor(estado_);
    for (;;) {
        const ssize_t r = ::recv(fd, destino, n, prazo_ ? MSG_DONTWAIT : 0);
        if (r >= 0) return static_cast<std::size_t>(r);
        if (errno == EINTR) continue;
        if (errno == ECONNRESET) return 0;
        if (errno != EAGAIN || !prazo_) return erro_atual();
        if (auto e = esperar(fd, *prazo_, POLLIN); !e) return std::unexpected(e.error());
    }
}

Resultado<void> ConexaoLocal::escrever(std::string_view bytes) {
    const int fd = descritor(estado_);
    const int bandeiras = MSG_NOSIGNAL | (prazo_ ? MSG_DONTWAIT : 0);
    while (!bytes.empty()) {
        const ssize_t r = ::send(fd, bytes.data(), bytes.size(), bandeiras);
        if (r >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(r));
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN || !prazo_) return erro_atual();
        if (auto e = esperar(fd, *prazo_, POLLOUT); !e) return e;
    }
    return {};
}

void ConexaoLocal::encerrar_envio() {
    ::shutdown(descritor(estado_), SHUT_WR);
}

namespace {

// The peer's supplementary groups as the kernel took them at connect time; none when it cannot
// tell, and then no identity is given: files would be opened with too few rights or too many.
std::optional<std::vector<gid_t>> grupos_do_peer(int fd) {
    std::vector<gid_t> grupos(64);
    for (;;) {
        socklen_t n = static_cast<socklen_t>(grupos.size() * sizeof(gid_t));
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, grupos.data(), &n) == 0) {
            grupos.resize(n / sizeof(gid_t));
            return grupos;
        }
        if (errno != ERANGE || n <= grupos.size() * sizeof(gid_t)) return std::nullopt;
        grupos.resize(n / sizeof(gid_t));
    }
}

}  // namespace

Peer ConexaoLocal::peer() const {
    ucred c{};
    socklen_t n = sizeof c;
    const int fd = descritor(estado_);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &c, &n) != 0 || n != sizeof c) return {};
    Peer p{static_cast<std::uint32_t>(c.pid), static_cast<std::uint32_t>(c.uid), nullptr};
    if (auto grupos = grupos_do_peer(fd)) {
        p.identidade = std::make_shared<IdentidadeCliente>(
            IdentidadeCliente{c.uid, c.gid, std::move(*grupos)});
    }
    return p;
}

// The socket's folder is root's alone: whoever listens there is the service.
bool servido_pelo_sistema(const ConexaoLocal&) {
    return true;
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

namespace {

// Only a socket left by an earlier run is removed, never any other kind of file.
void remover_socket_velho(const char* caminho) {
    struct stat st {};
    if (::lstat(caminho, &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(caminho);
}

}  // namespace

Resultado<EscutaLocal> EscutaLocal::abrir(const std::filesystem::path& caminho) {
    auto e = endereco(caminho);
    if (!e) return std::unexpected(e.error());
    auto estado = std::make_unique<EscutaLocal::Estado>();
    estado->caminho = e->sun_path;
    estado->recusa = estado->caminho + ".recusa";
    remover_socket_velho(estado->caminho.c_str());
    remover_socket_velho(estado->recusa.c_str());
    estado->fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (estado->fd < 0) return erro_atual();
    if (::bind(estado->fd, reinterpret_cast<const sockaddr*>(&*e), sizeof *e) != 0)
        return erro_atual();
    if (::chmod(e->sun_path, 0666) != 0) return erro_atual();
    // At most one connection waits in the queue; the others are refused and retry.
    if (::listen(estado->fd, 0) != 0) return erro_atual();
    // Every local user must be refused alike, not denied access. Without this file (another
    // kind of file is in the way) recusar_novas shuts the listener instead.
    if (::mknod(estado->recusa.c_str(), S_IFSOCK | 0666, 0) != 0 ||
        ::chmod(estado->recusa.c_str(), 0666) != 0)
        estado->recusa.clear();
    return EscutaLocal(std::move(estado));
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

namespace {

bool trocar(const std::string& a, const std::string& b) {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

}  // namespace

// Swapping the refusing file in keeps the listener as it is, at one call each way instead of a
// new socket per request. A listening local socket shut for reading refuses at once too, and
// its queue can still be accepted, but it never listens again.
void EscutaLocal::recusar_novas() {
    if (!estado_->recusa.empty() && trocar(estado_->caminho, estado_->recusa)) {
        estado_->recusando = Estado::Recusa::trocada;
        return;
    }
    ::shutdown(estado_->fd, SHUT_RD);
    estado_->recusando = Estado::Recusa::desligada;
}

bool EscutaLocal::admitir_novas() {
    switch (std::exchange(estado_->recusando, Estado::Recusa::nenhuma)) {
        case Estado::Recusa::nenhuma:
            return true;
        case Estado::Recusa::trocada:
            return trocar(estado_->caminho, estado_->recusa);
        case Estado::Recusa::desligada:
            return false;
    }
    return false;
}

std::optional<ConexaoLocal> EscutaLocal::aceitar_pendente() {
    // Nobody else takes from this queue, so a connection poll sees is there to take; a shut
    // listener also reports readable with its queue empty, and accept then fails at once.
    pollfd p{descritor(estado_), POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return std::nullopt;
    const int fd = ::accept4(descritor(estado_), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return conexao(fd);
}

}  // namespace nuvra::plataforma
