// SHA-256 through OpenSSL, and the digest comparison both programs use.
#pragma once

#include <string>
#include <string_view>

namespace nuvra {

// 64 lower-case hexadecimal characters.
std::string sha256_hex(std::string_view bytes);
// Same length, equal with ASCII letters compared without regard to case.
bool digest_confere(std::string_view calculado, std::string_view esperado);

}  // namespace nuvra
