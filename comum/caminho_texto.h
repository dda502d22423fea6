// Paths and the UTF-8 text the programs carry them as (JSON, the pipe, the environment). The
// char8_t forms of std::filesystem go through UTF-8 on every system; the plain char forms would
// use a code page on Windows.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nuvra {

// The path that the UTF-8 `texto` names; none when the system cannot hold the text (invalid
// UTF-8 where paths are UTF-16).
std::optional<std::filesystem::path> caminho_de_texto(std::string_view texto);
// The path's UTF-8 text; none when it has no valid one.
std::optional<std::string> texto_de_caminho(const std::filesystem::path& caminho);

}  // namespace nuvra
