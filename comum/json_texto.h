// The one compact JSON text of a value, for the pipe, the page and the files: only the required
// escapes, and bytes that are not UTF-8 written as U+FFFD rather than failing.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace nuvra {

std::string texto_json(const nlohmann::json& valor);
std::string texto_json(const nlohmann::ordered_json& valor);

}  // namespace nuvra
