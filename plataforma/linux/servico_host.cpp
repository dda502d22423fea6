// Under systemd (Type=notify): NOTIFY_SOCKET marks the start, READY=1 the report, SIGTERM or
// SIGINT the stop.
#include "plataforma/servico_host.h"

#include <openssl/crypto.h>
#include <signal.h>
#include <sys/stat.h>
#include <systemd/sd-daemon.h>

#include <cstdlib>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace nuvra::plataforma {

namespace {

// Blocks the stop signals in the calling thread and in the threads it starts afterwards, and
// starts a thread that waits for the first of them and then calls `ao_parar`. With no thread to
// be had nothing is blocked: a stop signal then ends the process as it ends any other.
std::optional<std::thread> esperar_sinal_de_parada(std::function<void()> ao_parar) {
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGTERM);
    sigaddset(&sinais, SIGINT);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
    try {
        return std::thread([sinais, ao_parar = std::move(ao_parar)] {
            int sinal = 0;
            while (sigwait(&sinais, &sinal) != 0) {
            }
            ao_parar();
        });
    } catch (const std::system_error&) {
        pthread_sigmask(SIG_UNBLOCK, &sinais, nullptr);
        return std::nullopt;
    }
}

}  // namespace

void fixar_mascara_de_criacao() {
    ::umask(022);
}

void recusar_escrita_alem_do_limite() {
    ::signal(SIGXFSZ, SIG_IGN);
}

void dispensar_configuracao_da_cripto() {
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
}

Resultado<void> hospedar_servico(const std::function<void()>& servir,
                                 std::function<void()> ao_parar) {
    if (std::getenv("NOTIFY_SOCKET") == nullptr)
        return falha(
            "não iniciado pelo gerente de serviços (NOTIFY_SOCKET ausente); use --console para "
            "rodar em primeiro plano");
    auto sinal = esperar_sinal_de_parada(std::move(ao_parar));
    // A failed report is ignored.
    ::sd_notify(0, "READY=1");
    servir();
    if (sinal) sinal->join();
    return {};
}

}  // namespace nuvra::plataforma
