// Command lines for CreateProcess, read back by the usual Windows rules (CommandLineToArgvW and
// the C runtime) as exactly the arguments given.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.h"

namespace nuvra::plataforma {

// The argument as it must stand so that it is read back whole: unchanged when it holds no space,
// tab or quotation mark, else in quotation marks with the backslashes before a quotation mark
// doubled.
std::wstring argumento_citado(std::wstring_view argumento);

// The program's path always in quotation marks (a path holds none), then each argument.
Resultado<std::wstring> linha_de_comando(const std::filesystem::path& programa,
                                         const std::vector<std::string>& argumentos);

}  // namespace nuvra::plataforma
