// The service's side of atual.json: reading it from a program folder and replacing it so that a
// power loss leaves either the old or the new record.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "comum/instalado.h"
#include "comum/resultado.h"

namespace nuvra::servico {

// The whole text of atual.json; none when it is missing or cannot be read (a folder in its
// place, an I/O error).
std::optional<std::string> texto_atual_json_da_pasta(const std::filesystem::path& pasta_programa);

// The record, or none for any fault.
std::optional<Instalado> registro_atual(const std::filesystem::path& pasta_programa);

// Writes atual.json.tmp in the program folder, flushes it to disk, renames it over atual.json
// and flushes the folder.
Resultado<void> gravar_instalado(const std::filesystem::path& pasta_programa,
                                 const Instalado& registro);

}  // namespace nuvra::servico
