// The desktop entry that stands for a program's menu shortcut on this system.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/atalho.h"

namespace nuvra::plataforma {

// Type=Application, Name and Comment = the display name, Exec = the quoted target followed by
// "--abrir <id>", Icon.
std::string texto_entrada_desktop(const Atalho& atalho);
// The arguments of the first Exec key of the [Desktop Entry] group, program dropped; none when
// the file has no such key or its quoting is broken.
std::optional<std::vector<std::string>> argumentos_exec(std::string_view texto);

}  // namespace nuvra::plataforma
