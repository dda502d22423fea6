// What names this computer to the maker's server.
#pragma once

#include <optional>
#include <string>

namespace nuvra::plataforma {

// The computer's host name; none when it cannot be had or is not valid UTF-8.
std::optional<std::string> nome_do_host();
// A stable identifier of this computer that is ours alone: the same text at every call, yet
// never the system's own identifier, which other programs see.
std::string identificador_da_maquina();

}  // namespace nuvra::plataforma
