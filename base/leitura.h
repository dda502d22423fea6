// Opening a file to read it, with a descriptor that no program the process starts inherits.
#pragma once

#include <cstdio>
#include <filesystem>

namespace nuvra {

// A stdio stream in binary mode, or null with the system's error set.
std::FILE* abrir_para_ler(const std::filesystem::path& caminho);

}  // namespace nuvra
