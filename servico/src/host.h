// The process entry: console mode, or the service under the system's service manager.
#pragma once

#include <string>
#include <vector>

namespace nuvra::servico {

// Whatever happens, the process then ends with exit code 0.
int iniciar_servico(const std::vector<std::string>& argumentos);

}  // namespace nuvra::servico
