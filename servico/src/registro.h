// The service's writing of atual.json: replaced so that a power loss leaves either the old or
// the new record. Reading it is comum/instalado.h's.
#pragma once

#include <filesystem>

#include "base/resultado.h"
#include "comum/instalado.h"

namespace nuvra::servico {

// Writes atual.json.tmp in the program folder, flushes it to disk, renames it over atual.json
// and flushes the folder. On a failure atual.json is unchanged and atual.json.tmp is gone.
[[nodiscard]] Resultado<void> gravar_instalado(const std::filesystem::path& pasta_programa,
                                               const Instalado& registro);

}  // namespace nuvra::servico
