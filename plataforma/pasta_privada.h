// A folder that only this process's user may write, for files a privileged process runs.
#pragma once

#include <filesystem>

#include "comum/resultado.h"

namespace nuvra::plataforma {

// Created 0700 when missing; an existing one must be a real folder (never a link) owned by
// this process's user, and loses any group or other write permission. The failure is the
// system's text.
[[nodiscard]] Resultado<void> preparar_pasta_privada(const std::filesystem::path& pasta);

}  // namespace nuvra::plataforma
