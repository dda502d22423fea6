// SHA-256 by the system's own provider: OpenSSL's libcrypto on Linux, BCrypt on Windows.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string_view>

namespace nuvra::plataforma {

// A digest fed piece by piece, so that it can follow bytes while they are still coming.
class Sha256 {
  public:
    Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    ~Sha256();
    void acrescentar(std::string_view bytes);
    // Ends the digest: that of everything given, none if the provider failed at any step.
    std::optional<std::array<unsigned char, 32>> terminar();

    // The provider's running state; only base/ sees its insides.
    struct Estado;

  private:
    std::unique_ptr<Estado> estado_;
};

// None only when the provider itself fails.
inline std::optional<std::array<unsigned char, 32>> sha256(std::string_view bytes) {
    Sha256 h;
    h.acrescentar(bytes);
    return h.terminar();
}

}  // namespace nuvra::plataforma
