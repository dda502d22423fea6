// The process's environment.
#pragma once

#include <optional>
#include <string>

namespace nuvra::plataforma {

// The variable's value (UTF-8 where the system keeps wide text); none when it is not set. A
// variable set to the empty text is present.
std::optional<std::string> variavel_ambiente(const char* nome);

}  // namespace nuvra::plataforma
