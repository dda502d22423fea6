// The system's folders under which both programs keep their own, and the system's defaults for
// the folders the environment may move.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/resultado.h"

namespace nuvra::plataforma {

// The user's local application-data folder. When it cannot be had: on Windows the user's own
// temporary folder; on Linux, where the temporary folder is shared with every user, the home
// folder of the user's account, or none.
std::optional<std::filesystem::path> pasta_dados_do_usuario();

// The user's temporary folder; the failure is the system's text.
Resultado<std::filesystem::path> pasta_temporaria();
// The same, or the system's usual temporary folder when it cannot be had.
std::filesystem::path pasta_temporaria_ou_padrao();

// Where programs are installed when ProgramFiles is absent.
std::filesystem::path pasta_programas_padrao();
// Where services keep their data when ProgramData is absent.
std::filesystem::path pasta_dados_sistema_padrao();
// The menu folder that shortcuts for every user go in, given ProgramData (absent or not).
std::filesystem::path pasta_menu_do_sistema(const std::optional<std::string>& dados_sistema);

}  // namespace nuvra::plataforma
