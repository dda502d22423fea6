// Strict base64 decoding through libsodium, which also needs one initialisation per process.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nuvra {

// Unpadded URL-safe alphabet; padding, "+", "/", stray characters and leftover bits refused.
std::optional<std::string> decodificar_base64url(std::string_view texto);
// Padded standard alphabet; missing padding, stray characters and leftover bits refused.
std::optional<std::string> decodificar_base64(std::string_view texto);
std::string codificar_base64url(std::string_view bytes);
std::string codificar_base64(std::string_view bytes);

// False when libsodium cannot be used. Safe to call from any thread, any number of times.
bool iniciar_sodio();

}  // namespace nuvra
