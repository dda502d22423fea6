// SHA-256 (by the system's provider), and the digest comparison both programs use.
#pragma once

#include <string>
#include <string_view>

namespace nuvra {

// 64 lower-case hexadecimal characters; empty if the provider fails.
std::string sha256_hex(std::string_view bytes);
// Same length, equal with ASCII letters compared without regard to case. An empty computed
// digest (a failed provider) confers with nothing, not even an empty catalogue entry.
bool digest_confere(std::string_view calculado, std::string_view esperado);

}  // namespace nuvra
