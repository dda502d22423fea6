// The app's read-only view of the programs root, and opening an installed program.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/resultado.h"
#include "comum/instalado.h"

namespace nuvra::dorvi {

inline constexpr std::string_view texto_programa_invalido = "Programa inválido.";
inline constexpr std::string_view texto_programa_nao_instalado = "Programa não instalado.";
inline constexpr std::string_view texto_nao_abriu = "Não consegui abrir o programa.";

// With NUVRA_APPS_LOCAL present (even empty): the data folder's "apps" (none without a data
// folder). Otherwise $ProgramFiles (as it is, even empty) or /opt, joined with "Nuvra".
std::optional<std::filesystem::path> raiz_apps();
// The program's atual.json; none for a bad id or any fault.
std::optional<Instalado> ler_instalado(std::string_view id);
// Starts the installed program's executable in its own folder, not waited for.
[[nodiscard]] Resultado<void> abrir_programa(std::string_view id);

}  // namespace nuvra::dorvi
