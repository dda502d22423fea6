#include "plataforma/programa.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <thread>

extern char** environ;

namespace nuvra::plataforma {

Resultado<void> iniciar_programa(const std::filesystem::path& programa,
                                 const std::filesystem::path& pasta) {
    posix_spawn_file_actions_t acoes;
    if (int e = posix_spawn_file_actions_init(&acoes); e != 0) return falha(texto_erro_sistema(e));
    int erro = posix_spawn_file_actions_addchdir_np(&acoes, pasta.c_str());
    pid_t pid = -1;
    if (erro == 0) {
        std::string caminho = programa.string();
        char* argv[] = {caminho.data(), nullptr};
        erro = posix_spawn(&pid, caminho.c_str(), &acoes, nullptr, argv, environ);
    }
    posix_spawn_file_actions_destroy(&acoes);
    if (erro != 0) return falha(texto_erro_sistema(erro));
    // Waiting for this one pid only leaves every other child to its own owner.
    std::thread([pid] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return {};
}

}  // namespace nuvra::plataforma
