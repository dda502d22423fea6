// What the first instance leaves on disk at every start: dorvi.json and the autostart entry.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nuvra::dorvi {

// {"exe":…,"versao":…}, compact, no line break; bytes that are not UTF-8 become U+FFFD.
std::string texto_dorvi_json(std::string_view exe, std::string_view versao);

// The desktop entry that starts `exe` hidden in the tray at logon.
std::string texto_autostart(std::string_view exe);

// $XDG_CONFIG_HOME/autostart, else $HOME/.config/autostart; none when neither is usable.
std::optional<std::filesystem::path> pasta_autostart(const char* xdg_config_home, const char* home);

// Both writes create the folder first and ignore every failure: the start goes on without them.
void escrever_dorvi_json(const std::filesystem::path& pasta_dados, std::string_view exe);
void escrever_autostart(const std::filesystem::path& pasta, std::string_view exe);

}  // namespace nuvra::dorvi
