// Round trips of `ping` per second against the real service binary in console mode.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "comum/protocolo.h"
#include "plataforma/socket_local.h"

extern char** environ;

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 20000;
    const auto pasta =
        std::filesystem::temp_directory_path() / ("nuvra-ping-" + std::to_string(getpid()));
    std::filesystem::create_directories(pasta);
    const auto socket = pasta / "s.sock";
    setenv("NUVRA_DORVI_PIPE", socket.c_str(), 1);
    setenv("NUVRA_SERVICO_RAIZ", (pasta / "p").c_str(), 1);
    char binario[] = SERVICO_BINARIO;
    char console[] = "--console";
    char* args[] = {binario, console, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, binario, nullptr, nullptr, args, environ) != 0) return 1;
    while (!nuvra::plataforma::conectar_local(socket))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    long recusas = 0;
    const std::string pedido = "{\"op\":\"ping\"}\n";
    const auto inicio = std::chrono::steady_clock::now();
    for (long i = 0; i < n; ++i) {
        auto c = nuvra::plataforma::conectar_local(socket);
        while (!c) {
            ++recusas;
            c = nuvra::plataforma::conectar_local(socket);
        }
        if (!c->escrever(pedido)) return 1;
        char b[256];
        std::string resposta;
        for (;;) {
            auto lidos = c->ler(b, sizeof b);
            if (!lidos || *lidos == 0) break;
            resposta.append(b, *lidos);
        }
        if (resposta != "{\"ok\":true,\"resultado\":{\"versao\":\"" +
                            std::string(nuvra::versao_servico) + "\"}}\n")
            return 1;
    }
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    std::printf("%ld pings em %.2f s: %.0f por segundo (%ld conexões recusadas e repetidas)\n", n,
                s, static_cast<double>(n) / s, recusas);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::filesystem::remove_all(pasta);
    return 0;
}
