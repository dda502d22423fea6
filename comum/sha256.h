// SHA-256 (by the system's provider), and the digest comparison both programs use.
#pragma once

#include <string>
#include <string_view>

#include "base/sha256.h"

namespace nuvra {

// 64 lower-case hexadecimal characters; empty if the provider fails.
std::string sha256_hex(std::string_view bytes);

// The same digest fed piece by piece, so that it can follow bytes while they are still coming.
class Sha256 {
  public:
    void acrescentar(std::string_view bytes);
    // Ends the digest; as sha256_hex of everything given.
    std::string hex();

  private:
    plataforma::Sha256 resumo_;
};

// Same length, equal with ASCII letters compared without regard to case. An empty computed
// digest (a failed provider) confers with nothing, not even an empty catalogue entry.
bool digest_confere(std::string_view calculado, std::string_view esperado);

}  // namespace nuvra
