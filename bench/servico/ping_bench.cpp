// Round trips of `ping` per second against the real service binary in console mode, and against
// a minimal accept-read-reply server in a process of its own, taking turns in the same run:
// `bench_servico_ping [n] [rodadas]`. TMPDIR=/dev/shm puts the sockets on tmpfs, as /run is.
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "comum/protocolo.h"
#include "plataforma/socket_local.h"

extern char** environ;

namespace {

const std::string pedido = "{\"op\":\"ping\"}\n";
const std::string pong =
    "{\"ok\":true,\"resultado\":{\"versao\":\"" + std::string(nuvra::versao_servico) + "\"}}\n";

// What every server does at the least: accept, read the line, write the reply, close.
[[noreturn]] void servir_referencia(const std::filesystem::path& caminho) {
    sockaddr_un e{};
    e.sun_family = AF_UNIX;
    std::snprintf(e.sun_path, sizeof e.sun_path, "%s", caminho.c_str());
    const int escuta = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::bind(escuta, reinterpret_cast<sockaddr*>(&e), sizeof e) != 0 || ::listen(escuta, 0) != 0)
        _exit(1);
    for (;;) {
        const int c = ::accept4(escuta, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        char b[8192];
        std::size_t lidos = 0;
        while (lidos == 0 || b[lidos - 1] != '\n') {
            const ssize_t r = ::recv(c, b + lidos, sizeof b - lidos, 0);
            if (r <= 0) break;
            lidos += static_cast<std::size_t>(r);
        }
        (void)!::send(c, pong.data(), pong.size(), MSG_NOSIGNAL);
        ::close(c);
    }
}

struct Lado {
    const char* nome;
    std::filesystem::path socket;
    std::vector<double> micros;  // per round trip, one value a round
    long recusas = 0;
};

// Seconds for `n` round trips, or a negative value when a reply is wrong.
double medir(Lado& lado, long n) {
    const auto inicio = std::chrono::steady_clock::now();
    for (long i = 0; i < n; ++i) {
        auto c = nuvra::plataforma::conectar_local(lado.socket);
        while (!c) {
            ++lado.recusas;
            c = nuvra::plataforma::conectar_local(lado.socket);
        }
        if (!c->escrever(pedido)) return -1;
        char b[256];
        std::string resposta;
        for (;;) {
            auto lidos = c->ler(b, sizeof b);
            if (!lidos || *lidos == 0) break;
            resposta.append(b, *lidos);
        }
        if (resposta != pong) return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

void esperar(const std::filesystem::path& socket) {
    while (!nuvra::plataforma::conectar_local(socket))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::max(1L, std::strtol(argv[1], nullptr, 10)) : 10000;
    const int rodadas = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const auto pasta =
        std::filesystem::temp_directory_path() / ("nuvra-ping-" + std::to_string(getpid()));
    std::filesystem::create_directories(pasta);
    Lado servico{"serviço", pasta / "s.sock", {}};
    Lado referencia{"referência", pasta / "r.sock", {}};

    const pid_t pid_referencia = fork();
    if (pid_referencia < 0) return 1;
    if (pid_referencia == 0) servir_referencia(referencia.socket);
    setenv("NUVRA_DORVI_PIPE", servico.socket.c_str(), 1);
    setenv("NUVRA_SERVICO_RAIZ", (pasta / "p").c_str(), 1);
    char binario[] = SERVICO_BINARIO;
    char console[] = "--console";
    char* args[] = {binario, console, nullptr};
    pid_t pid_servico = 0;
    if (posix_spawn(&pid_servico, binario, nullptr, nullptr, args, environ) != 0) return 1;
    esperar(servico.socket);
    esperar(referencia.socket);

    std::printf("%ld idas e voltas por rodada, %d rodadas, os lados alternando quem vai primeiro\n",
                n, rodadas);
    int resultado = 0;
    for (int rodada = 0; rodada < rodadas && resultado == 0; ++rodada) {
        Lado* ordem[2] = {&servico, &referencia};
        if (rodada % 2) std::swap(ordem[0], ordem[1]);
        std::printf("rodada %d:", rodada);
        for (Lado* lado : ordem) {
            const double s = medir(*lado, n);
            if (s < 0) {
                std::fprintf(stderr, "resposta errada de %s\n", lado->nome);
                resultado = 1;
                break;
            }
            lado->micros.push_back(s * 1e6 / static_cast<double>(n));
            std::printf("  %s %.2f µs", lado->nome, lado->micros.back());
        }
        std::printf("\n");
    }
    if (resultado == 0) {
        for (const Lado* lado : {&servico, &referencia})
            std::printf(
                "%s: mínimo %.2f µs  mediana %.2f µs  (%.0f por segundo; %ld conexões "
                "recusadas e repetidas)\n",
                lado->nome, *std::ranges::min_element(lado->micros), mediana(lado->micros),
                1e6 / mediana(lado->micros), lado->recusas);
        // Round trips per second of the service over those of the reference.
        std::printf("razão serviço/referência: mínimos %.2f×  medianas %.2f×\n",
                    *std::ranges::min_element(referencia.micros) /
                        *std::ranges::min_element(servico.micros),
                    mediana(referencia.micros) / mediana(servico.micros));
    }
    kill(pid_servico, SIGTERM);
    kill(pid_referencia, SIGTERM);
    waitpid(pid_servico, nullptr, 0);
    waitpid(pid_referencia, nullptr, 0);
    std::filesystem::remove_all(pasta);
    return resultado;
}
