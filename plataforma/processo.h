// Facts about the running process.
#pragma once

#include <filesystem>

namespace nuvra::plataforma {

// The full path of the running executable; empty when it cannot be had.
std::filesystem::path caminho_executavel();

}  // namespace nuvra::plataforma
