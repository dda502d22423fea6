// Starting a program that runs on by itself.
#pragma once

#include <filesystem>

#include "base/resultado.h"

namespace nuvra::plataforma {

// Starts `programa` with no arguments in the folder `pasta`, inheriting the environment, and
// does not wait for it; the process is reaped when it ends, so no zombie is left behind.
[[nodiscard]] Resultado<void> iniciar_programa(const std::filesystem::path& programa,
                                               const std::filesystem::path& pasta);

}  // namespace nuvra::plataforma
