// A user's session, standing for the session the self-update records: the relaunch of the
// desktop application as that user.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/resultado.h"

namespace nuvra::plataforma {

// A user counts as signed in while the user's runtime folder /run/user/<uid> exists.
bool usuario_na_sessao(std::uint32_t uid);

// Starts the program as that user in that user's session, not waited for. Through the user's
// service manager when one runs, else directly with the user's groups and ids, HOME, USER,
// LOGNAME, XDG_RUNTIME_DIR and the session bus address.
[[nodiscard]] Resultado<void> iniciar_na_sessao(std::uint32_t uid,
                                                const std::filesystem::path& programa,
                                                const std::vector<std::string>& argumentos);

}  // namespace nuvra::plataforma
