// SHA-256 by the system's own provider (OpenSSL's libcrypto on Linux, BCrypt on Windows), and the
// digest comparison both programs use.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nuvra {

// A digest fed piece by piece, so that it can follow bytes while they are still coming.
class Sha256 {
  public:
    Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    ~Sha256();
    void acrescentar(std::string_view bytes);
    // Each ends the digest. terminar: that of everything given, none if the provider failed at
    // any step; hex: the same as 64 lower-case hexadecimal characters, empty if it failed.
    std::optional<std::array<unsigned char, 32>> terminar();
    std::string hex();

    // The provider's running state; only base/ sees its insides.
    struct Estado;

  private:
    std::unique_ptr<Estado> estado_;
};

// The digest of `bytes` in one go, in both forms.
std::optional<std::array<unsigned char, 32>> sha256(std::string_view bytes);
std::string sha256_hex(std::string_view bytes);

// Same length, equal with ASCII letters compared without regard to case. An empty computed
// digest (a failed provider) confers with nothing, not even an empty catalogue entry.
bool digest_confere(std::string_view calculado, std::string_view esperado);

}  // namespace nuvra
