// Text towards the Windows API: UTF-8 inside the programs, UTF-16 at the system's edge.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/resultado.h"

namespace nuvra {

// Strict both ways: invalid input (a broken UTF-8 sequence, an unpaired surrogate) is an
// error, never a replacement character. Empty text converts to empty text.
Resultado<std::wstring> utf16_de_utf8(std::string_view texto);
Resultado<std::string> utf8_de_utf16(std::wstring_view texto);

// Replacing both ways, for text that is only shown or handed on: each invalid piece becomes
// U+FFFD. Text past 2^31 - 1 units, which no path, argument or message comes near, gives the
// empty text.
std::wstring utf16_de_utf8_substituindo(std::string_view texto);
std::string utf8_de_utf16_substituindo(std::wstring_view texto);

// A path given as UTF-8 text, held as the UTF-16 the system takes; and its UTF-8 text back.
Resultado<std::filesystem::path> caminho_de_utf8(std::string_view texto);
Resultado<std::string> utf8_de_caminho(const std::filesystem::path& caminho);

}  // namespace nuvra
