#include "plataforma/socket_local.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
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

// A connection whose request line is still being collected.
struct Espera {
    int fd = -1;
    // Whose it is; none when the kernel cannot tell (all such count as one user).
    std::optional<std::uint32_t> uid;
    std::string linha;
    std::chrono::steady_clock::time_point prazo;
    std::optional<Resultado<std::string>> pronta;
};

struct EscutaLocal::Estado {
    int fd = -1;
    // In the order they came.
    std::deque<Espera> esperas;
    ~Estado() {
        if (fd >= 0) ::close(fd);
        for (const auto& e : esperas)
            ::close(e.fd);
    }
};

struct Despertador::Estado {
    // Without a descriptor (none could be made) the waits are cut short to look at the flag.
    int fd = -1;
    std::atomic<bool> tocado{false};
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

// Each waiting connection holds a descriptor. Past this many a newcomer takes the place of
// another, and only of one whose user holds the most waiting connections, so one user who keeps
// connections open on purpose pushes out nobody's but their own.
constexpr std::size_t maximo_esperas = 64;
// When that user has none that may give way, another user's newcomer still gets in, up to this
// many in all; past it newcomers wait in the kernel's queue.
constexpr std::size_t maximo_absoluto = 4 * maximo_esperas;
constexpr int fila_do_kernel = 128;

Resultado<EscutaLocal> EscutaLocal::abrir(const std::filesystem::path& caminho) {
    auto e = endereco(caminho);
    if (!e) return std::unexpected(e.error());
    auto estado = std::make_unique<EscutaLocal::Estado>();
    remover_socket_velho(e->sun_path);
    estado->fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (estado->fd < 0) return erro_atual();
    if (::bind(estado->fd, reinterpret_cast<const sockaddr*>(&*e), sizeof *e) != 0)
        return erro_atual();
    if (::chmod(e->sun_path, 0666) != 0) return erro_atual();
    if (::listen(estado->fd, fila_do_kernel) != 0) return erro_atual();
    return EscutaLocal(std::move(estado));
}

EscutaLocal::EscutaLocal(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}

EscutaLocal::EscutaLocal(EscutaLocal&& outra) noexcept = default;

EscutaLocal::~EscutaLocal() = default;

namespace {

// Reads what the connection has without waiting; sets `pronta` once the line is complete or
// cannot be.
void ler_disponivel(Espera& espera, std::size_t limite) {
    char bloco[8'192];
    while (!espera.pronta) {
        const std::size_t pedir = std::min(sizeof bloco, limite - espera.linha.size());
        const ssize_t r = ::recv(espera.fd, bloco, pedir, MSG_DONTWAIT);
        if (r > 0) {
            if (juntar_linha(espera.linha, std::string_view(bloco, static_cast<std::size_t>(r)),
                             limite))
                espera.pronta = std::move(espera.linha);
            continue;
        }
        if (r == 0 || errno == ECONNRESET) {
            espera.pronta = std::move(espera.linha);
        } else if (errno == EAGAIN) {
            return;
        } else if (errno != EINTR) {
            espera.pronta = erro_atual();
        }
    }
}

std::optional<std::uint32_t> uid_do_peer(int fd) {
    ucred c{};
    socklen_t n = sizeof c;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &c, &n) != 0 || n != sizeof c)
        return std::nullopt;
    return static_cast<std::uint32_t>(c.uid);
}

// Only a connection that has sent nothing yet may give way: one whose line is coming in, within
// its bound, is a client at work.
bool pode_ceder(const Espera& espera) {
    return !espera.pronta && espera.linha.empty();
}

// Makes room for `nova` when the queue is full: the user who holds the most waiting connections
// (the newcomer's own on a tie) gives up their oldest that may give way. False when `nova` must
// go instead: it is that user's, and none of theirs may give way.
bool admitir(std::deque<Espera>& esperas, const Espera& nova) {
    if (esperas.size() < maximo_esperas) return true;
    std::map<std::optional<std::uint32_t>, std::size_t> por_usuario;
    for (const auto& e : esperas)
        ++por_usuario[e.uid];
    auto maior = nova.uid;
    std::size_t mais = ++por_usuario[nova.uid];
    for (const auto& [uid, quantas] : por_usuario) {
        if (quantas > mais) {
            maior = uid;
            mais = quantas;
        }
    }
    const auto cede = std::ranges::find_if(
        esperas, [&](const Espera& e) { return e.uid == maior && pode_ceder(e); });
    if (cede == esperas.end()) return maior != nova.uid;
    ::close(cede->fd);
    esperas.erase(cede);
    return true;
}

bool tem_vaga(const EscutaLocal::Estado& estado) {
    return estado.esperas.size() < maximo_absoluto;
}

// Takes the connections the kernel holds, each read at once so that one whose line is already
// in never gives way.
Resultado<void> aceitar_novas(EscutaLocal::Estado& estado, std::size_t limite,
                              std::chrono::milliseconds prazo) {
    for (std::size_t i = 0; i < maximo_esperas && tem_vaga(estado); ++i) {
        const int fd = ::accept4(estado.fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EAGAIN) return {};
            // A client that left while queued, or a signal: the next one may be there.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return erro_atual();
        }
        Espera nova{fd, uid_do_peer(fd), {}, std::chrono::steady_clock::now() + prazo, {}};
        ler_disponivel(nova, limite);
        if (admitir(estado.esperas, nova)) {
            estado.esperas.push_back(std::move(nova));
        } else {
            ::close(fd);
        }
    }
    return {};
}

// The first connection, in the order they came, whose reading is over.
std::optional<PedidoLocal> tirar_pronta(EscutaLocal::Estado& estado) {
    const auto pronta =
        std::ranges::find_if(estado.esperas, [](const Espera& e) { return e.pronta.has_value(); });
    if (pronta == estado.esperas.end()) return std::nullopt;
    PedidoLocal pedido{conexao(pronta->fd), std::move(*pronta->pronta)};
    estado.esperas.erase(pronta);
    return pedido;
}

}  // namespace

Resultado<std::optional<PedidoLocal>> EscutaLocal::proximo_pedido(const Despertador& despertador,
                                                                  std::size_t limite,
                                                                  std::chrono::milliseconds prazo) {
    auto& estado = *estado_;
    const int fd_despertador = despertador.estado().fd;
    std::vector<pollfd> vigiados;
    for (;;) {
        // Looked at first, so a stop is seen even while requests keep coming. From then on
        // nobody new is taken and nothing more is read: only what was read in full is served.
        if (despertador.estado().tocado.load()) return tirar_pronta(estado);
        vigiados.assign(1, pollfd{fd_despertador, POLLIN, 0});
        if (auto aceitas = aceitar_novas(estado, limite, prazo); !aceitas)
            return std::unexpected(aceitas.error());
        // Bytes that came while the server was busy count even when the bound has passed.
        const auto agora = std::chrono::steady_clock::now();
        for (auto& espera : estado.esperas) {
            ler_disponivel(espera, limite);
            if (!espera.pronta && espera.prazo <= agora)
                espera.pronta = falha(texto_erro_sistema(ETIMEDOUT));
        }
        if (auto pedido = tirar_pronta(estado)) return pedido;
        // Nobody is ready: wait for a newcomer, bytes, a bound or the stop.
        auto mais_cedo = std::chrono::steady_clock::time_point::max();
        for (const auto& espera : estado.esperas) {
            vigiados.push_back({espera.fd, POLLIN, 0});
            mais_cedo = std::min(mais_cedo, espera.prazo);
        }
        if (tem_vaga(estado)) vigiados.push_back({estado.fd, POLLIN, 0});
        int espera_ms = fd_despertador < 0 ? 1'000 : -1;
        if (mais_cedo != std::chrono::steady_clock::time_point::max()) {
            const auto resta = std::chrono::ceil<std::chrono::milliseconds>(
                mais_cedo - std::chrono::steady_clock::now());
            espera_ms = static_cast<int>(
                std::clamp<long long>(resta.count(), 0, espera_ms < 0 ? 60'000 : espera_ms));
        }
        if (::poll(vigiados.data(), vigiados.size(), espera_ms) < 0 && errno != EINTR)
            return erro_atual();
    }
}

// The socket never stops listening.
bool EscutaLocal::admitir_novas() {
    return true;
}

Despertador::Despertador() : estado_(std::make_unique<Estado>()) {
    estado_->fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

Despertador::~Despertador() {
    if (estado_->fd >= 0) ::close(estado_->fd);
}

void Despertador::despertar() {
    estado_->tocado.store(true);
    const std::uint64_t um = 1;
    (void)!::write(estado_->fd, &um, sizeof um);
}

}  // namespace nuvra::plataforma
