// Facts about the running process.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace nuvra::plataforma {

// The full path of the running executable; empty when it cannot be had.
std::filesystem::path caminho_executavel();

// A program's file name on this system: the name itself, or with ".exe" on Windows.
std::string nome_de_executavel(std::string_view nome);

}  // namespace nuvra::plataforma
