// Reading a small file whole. Every failure (a folder in place of the file, an I/O error) is
// simply no text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace nuvra {

// None when the file is missing or cannot be read to its end.
std::optional<std::string> ler_texto_arquivo(const std::filesystem::path& caminho);

}  // namespace nuvra
