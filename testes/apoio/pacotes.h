// Packages made by the real zip tool, and their digests.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace nuvra::teste {

// A zip made by the zip tool from `arquivos` (name → content); names ending in ".sh" are made
// executable.
std::filesystem::path fazer_zip(const std::filesystem::path& saida,
                                const std::map<std::string, std::string>& arquivos);
// The file's SHA-256 in lowercase hex.
std::string sha256_arquivo(const std::filesystem::path& arquivo);

}  // namespace nuvra::teste
