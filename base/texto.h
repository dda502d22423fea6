// Small text helpers shared by both programs.
#pragma once

#include <string>
#include <string_view>

namespace nuvra {

bool utf8_valido(std::string_view bytes);
// Removes leading and trailing characters with the Unicode White_Space property.
std::string_view aparar_espaco_unicode(std::string_view texto);

}  // namespace nuvra
