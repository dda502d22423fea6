// Files with a fixed name in a folder that other users share (the temporary folder).
#pragma once

#include <filesystem>
#include <string_view>

#include "comum/resultado.h"

namespace nuvra::plataforma {

// Removes whatever has that name, then creates the file afresh, readable by its owner alone,
// refusing to follow a link or to reuse a file planted in between, and writes `bytes` to it.
// A file that could not be written whole is removed again.
[[nodiscard]] Resultado<void> gravar_arquivo_privado(const std::filesystem::path& caminho,
                                                     std::string_view bytes);

}  // namespace nuvra::plataforma
