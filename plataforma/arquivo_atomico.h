// Files only their owner may read, replaced whole so a reader sees the old or the new content.
#pragma once

#include <filesystem>
#include <string_view>

#include "comum/resultado.h"

namespace nuvra::plataforma {

// Writes `conteudo` to a fresh file beside `caminho` (owner read and write only), flushes it
// to disk and renames it over `caminho`. Creates the missing parent folders (owner only).
[[nodiscard]] Resultado<void> substituir_arquivo(const std::filesystem::path& caminho,
                                                 std::string_view conteudo);

}  // namespace nuvra::plataforma
