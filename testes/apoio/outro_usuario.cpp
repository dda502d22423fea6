#include "testes/apoio/outro_usuario.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nuvra::teste {

ComoUsuario::ComoUsuario(uid_t uid, const std::function<int()>& corpo) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
        ::_exit(sem_identidade);
    ::_exit(corpo());
}

ComoUsuario::~ComoUsuario() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    (void)esperar();
}

std::string ComoUsuario::esperar() {
    if (pid_ < 0) return "<fork: " + std::string(std::strerror(errno)) + ">";
    int estado = 0;
    pid_t r;
    while ((r = ::waitpid(pid_, &estado, 0)) < 0 && errno == EINTR) {
    }
    pid_ = 0;
    if (r < 0) return "<waitpid: " + std::string(std::strerror(errno)) + ">";
    if (WIFEXITED(estado) && WEXITSTATUS(estado) == 0) return "";
    if (WIFEXITED(estado) && WEXITSTATUS(estado) == sem_identidade)
        return "<o filho não mudou de usuário>";
    if (WIFEXITED(estado)) return "<o filho saiu com " + std::to_string(WEXITSTATUS(estado)) + ">";
    return "<o filho terminou pelo sinal " + std::to_string(WTERMSIG(estado)) + ">";
}

std::string trocar_como(uid_t uid, const std::filesystem::path& socket,
                        const std::vector<std::string>& partes, std::chrono::milliseconds pausa) {
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    std::strncpy(endereco.sun_path, socket.c_str(), sizeof endereco.sun_path - 1);
    const timespec espera{static_cast<time_t>(pausa.count() / 1000),
                          static_cast<long>(pausa.count() % 1000) * 1'000'000};
    int canal[2];
    if (::pipe2(canal, O_CLOEXEC) != 0) return "<pipe>";
    std::string resposta;
    std::string fim;
    {
        ComoUsuario cliente(uid, [&] {
            ::close(canal[0]);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // Only a guard against a service that never answers.
            const timeval guarda{60, 0};
            if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &guarda, sizeof guarda) != 0 ||
                ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guarda, sizeof guarda) != 0 ||
                ::connect(fd, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) != 0)
                return 3;
            for (std::size_t i = 0; i < partes.size(); ++i) {
                if (i > 0) ::nanosleep(&espera, nullptr);
                const char* p = partes[i].data();
                for (std::size_t resta = partes[i].size(); resta > 0;) {
                    const ssize_t n = ::send(fd, p, resta, MSG_NOSIGNAL);
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) return 4;
                    p += n;
                    resta -= static_cast<std::size_t>(n);
                }
            }
            char bloco[4096];
            for (ssize_t n; (n = ::read(fd, bloco, sizeof bloco)) != 0;) {
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return 5;
                if (::write(canal[1], bloco, static_cast<std::size_t>(n)) != n) return 6;
            }
            return 0;
        });
        ::close(canal[1]);
        char bloco[4096];
        for (ssize_t n; (n = ::read(canal[0], bloco, sizeof bloco)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            resposta.append(bloco, static_cast<std::size_t>(n));
        }
        ::close(canal[0]);
        fim = cliente.esperar();
    }
    return fim.empty() ? resposta : fim;
}

}  // namespace nuvra::teste
