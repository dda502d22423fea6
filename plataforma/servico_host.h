// What the service needs from its host, the system's service manager.
#pragma once

#include <functional>

#include "base/resultado.h"

namespace nuvra::plataforma {

// Files and folders the service creates get no write bits for group and others.
void fixar_mascara_de_criacao();

// The digest library reads no system configuration: its own opening of that file would be
// inherited by a program started meanwhile, and the service's digests need none.
void dispensar_configuracao_da_cripto();

// A write past the process's file-size limit fails with the system's error instead of ending
// the process, so the request fails and its clean-up runs. Programs the service starts get the
// default back.
void recusar_escrita_alem_do_limite();

// Runs `servir` as the service the manager started: reports it running at once, and calls
// `ao_parar` on another thread when the manager asks it to stop; returns once `servir` has
// returned and the stop has been acted on. Fails at once, nothing run, when the manager did not
// start this process: the failure says so, and how to run the service without the manager.
// Call before any other thread exists.
Resultado<void> hospedar_servico(const std::function<void()>& servir,
                                 std::function<void()> ao_parar);

}  // namespace nuvra::plataforma
