// Packages made by the real zip tool, and their digests.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace nuvra::teste {

// A zip made by the zip tool from `arquivos` (name → content); names ending in ".sh" are made
// executable.
std::filesystem::path fazer_zip(const std::filesystem::path& saida,
                                const std::map<std::string, std::string>& arquivos);
// An archive made by Python's zipfile from the description fazer_zip.py reads: raw name bytes,
// data descriptors and the damaged and hostile layouts that the zip tool cannot make.
std::filesystem::path zip_python(const std::filesystem::path& saida,
                                 const nlohmann::json& descricao);
// The file's SHA-256 in lowercase hex.
std::string sha256_arquivo(const std::filesystem::path& arquivo);

}  // namespace nuvra::teste
