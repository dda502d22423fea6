// Making what was written survive a power loss before a rename makes it current.
#pragma once

#include <filesystem>

#include "base/resultado.h"

namespace nuvra::plataforma {

// Everything written so far under `pasta` reaches the disk.
[[nodiscard]] Resultado<void> assentar_pasta_inteira(const std::filesystem::path& pasta);
// The folder's own entries (names created, renamed or removed in it) reach the disk.
[[nodiscard]] Resultado<void> assentar_entradas(const std::filesystem::path& pasta);

}  // namespace nuvra::plataforma
