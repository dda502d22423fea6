#include "plataforma/processo_filho.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace nuvra::plataforma {

void esperar_fim_do_processo(std::int64_t pid, std::chrono::milliseconds limite) {
    if (pid <= 0) return;
    int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (fd < 0) return;
    auto fim = std::chrono::steady_clock::now() + limite;
    while (true) {
        auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
            fim - std::chrono::steady_clock::now());
        if (resta.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(resta.count()));
        if (r < 0 && errno == EINTR) continue;
        break;
    }
    ::close(fd);
}

void rodar_e_esperar(const std::filesystem::path& programa,
                     const std::vector<std::string>& argumentos) {
    std::string caminho = programa.string();
    std::vector<char*> argv;
    argv.push_back(caminho.data());
    std::vector<std::string> copia = argumentos;
    for (auto& a : copia)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // A clean signal state: the service may block or ignore signals the child relies on.
    posix_spawnattr_t atributos;
    posix_spawnattr_init(&atributos);
    sigset_t vazio, padrao;
    sigemptyset(&vazio);
    sigemptyset(&padrao);
    sigaddset(&padrao, SIGPIPE);
    sigaddset(&padrao, SIGCHLD);
    sigaddset(&padrao, SIGXFSZ);
    posix_spawnattr_setsigmask(&atributos, &vazio);
    posix_spawnattr_setsigdefault(&atributos, &padrao);
    posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t filho = 0;
    int r = ::posix_spawn(&filho, caminho.c_str(), nullptr, &atributos, argv.data(), environ);
    posix_spawnattr_destroy(&atributos);
    if (r != 0) return;
    while (::waitpid(filho, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace nuvra::plataforma
