// Starting the desktop application with the user's logon.
#pragma once

#include <string_view>

namespace nuvra::plataforma {

// Registers `exe` followed by `argumento` to start at the current user's logon, under the
// name `nome`, replacing an earlier registration. Every failure is ignored: the caller goes on
// without it.
void registrar_inicio_automatico(std::string_view nome, std::string_view exe,
                                 std::string_view argumento);

}  // namespace nuvra::plataforma
