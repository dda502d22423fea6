// The autostart entry of this system: a desktop entry in the user's autostart folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nuvra::plataforma {

// The desktop entry that starts `exe` with `argumento`; bytes of `exe` that are not UTF-8 become
// U+FFFD.
std::string texto_autostart(std::string_view nome, std::string_view exe,
                            std::string_view argumento);

// $XDG_CONFIG_HOME/autostart, else $HOME/.config/autostart; none when neither is usable.
std::optional<std::filesystem::path> pasta_autostart(const char* xdg_config_home, const char* home);

}  // namespace nuvra::plataforma
