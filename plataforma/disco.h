// Making what was written survive a power loss before a rename makes it current. Only what is
// named is flushed: a flush of the whole file system would wait for every other program's
// unwritten data as well.
#pragma once

#include <filesystem>

#include "base/resultado.h"

namespace nuvra::plataforma {

// The file's data and metadata (its mode among them) reach the disk; a link is not followed.
[[nodiscard]] Resultado<void> assentar_arquivo(const std::filesystem::path& arquivo);
// The folder's own entries (names created, renamed or removed in it) reach the disk.
[[nodiscard]] Resultado<void> assentar_entradas(const std::filesystem::path& pasta);

}  // namespace nuvra::plataforma
