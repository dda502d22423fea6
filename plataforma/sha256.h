// SHA-256 by the system's own provider: OpenSSL's libcrypto on Linux, BCrypt on Windows.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace nuvra::plataforma {

// None only when the provider itself fails.
std::optional<std::array<unsigned char, 32>> sha256(std::string_view bytes);

}  // namespace nuvra::plataforma
