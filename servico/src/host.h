// The process entry: console mode, or the service under the system's service manager.
#pragma once

namespace nuvra::servico {

// Whatever happens, the process then ends with exit code 0.
int iniciar_servico(int argc, char** argv);

}  // namespace nuvra::servico
