// What the service needs from its host, the system's service manager.
#pragma once

#include <functional>
#include <thread>

namespace nuvra::plataforma {

// True when the service manager started the process and waits for its ready report.
bool sob_gerente_de_servicos();
// Reports the service ready; a failed report is ignored.
void avisar_pronto();
// Files and folders the service creates get no write bits for group and others.
void fixar_mascara_de_criacao();
// Blocks the stop signals (SIGTERM, SIGINT) in the calling thread and in the threads it starts
// afterwards, and starts a thread that waits for the first of them and then calls `ao_parar`.
// Call before any other thread exists; join the thread once the stop has been acted on.
std::thread esperar_sinal_de_parada(std::function<void()> ao_parar);

}  // namespace nuvra::plataforma
