// What the first instance leaves on disk at every start: dorvi.json and the autostart entry.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace nuvra::dorvi {

// {"exe":…,"versao":…}, compact, no line break; bytes that are not UTF-8 become U+FFFD.
std::string texto_dorvi_json(std::string_view exe, std::string_view versao);

// Creates the folder first and ignores every failure: the start goes on without it.
void escrever_dorvi_json(const std::filesystem::path& pasta_dados, std::string_view exe);

// What the first instance records as it starts: dorvi.json, then the autostart entry that starts
// the executable hidden in the tray. Nothing when the executable's path cannot be had.
void registrar_inicio();

}  // namespace nuvra::dorvi
