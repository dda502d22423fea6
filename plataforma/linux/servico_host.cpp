#include "plataforma/servico_host.h"

#include <signal.h>
#include <sys/stat.h>
#include <systemd/sd-daemon.h>

#include <cstdlib>
#include <utility>

namespace nuvra::plataforma {

bool sob_gerente_de_servicos() {
    return std::getenv("NOTIFY_SOCKET") != nullptr;
}

void avisar_pronto() {
    ::sd_notify(0, "READY=1");
}

void fixar_mascara_de_criacao() {
    ::umask(022);
}

std::thread esperar_sinal_de_parada(std::function<void()> ao_parar) {
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGTERM);
    sigaddset(&sinais, SIGINT);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
    return std::thread([sinais, ao_parar = std::move(ao_parar)] {
        int sinal = 0;
        while (sigwait(&sinais, &sinal) != 0) {
        }
        ao_parar();
    });
}

}  // namespace nuvra::plataforma
