// SHA-256 through OpenSSL, and the digest comparison both programs use.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace nuvra {

// 64 lower-case hexadecimal characters.
std::string sha256_hex(std::string_view bytes);

// The same digest fed piece by piece, so that it can follow bytes while they are still coming.
class Sha256 {
  public:
    Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    ~Sha256();
    void acrescentar(std::string_view bytes);
    // Ends the digest; as sha256_hex of everything given.
    std::string hex();

  private:
    struct Estado;
    std::unique_ptr<Estado> estado_;
};
// Same length, equal with ASCII letters compared without regard to case.
bool digest_confere(std::string_view calculado, std::string_view esperado);

}  // namespace nuvra
