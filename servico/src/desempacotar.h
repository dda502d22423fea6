// Unpacking a package's entries into the staging folder: folders first, in entry order, then
// the files by a pool of threads, since each file is independent of the others.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/resultado.h"

namespace nuvra::servico {

// Every entry, as an in-order pass would leave it: a later entry of the same path wins, and
// the failure of the lowest entry that fails is the one reported, with that pass's text. On
// success every file and folder written is on disk.
[[nodiscard]] Resultado<void> desempacotar(std::string_view pacote,
                                           const std::filesystem::path& staging);

}  // namespace nuvra::servico
