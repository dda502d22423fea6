// Digests by the system's own provider: OpenSSL's libcrypto on Linux, BCrypt on Windows.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace nuvra::plataforma {

enum class Algoritmo { sha256, sha512 };

// A digest fed piece by piece, so that it can follow bytes while they are still coming.
template <Algoritmo A>
class Resumo {
  public:
    static constexpr std::size_t bytes = A == Algoritmo::sha256 ? 32 : 64;

    Resumo();
    Resumo(const Resumo&) = delete;
    Resumo& operator=(const Resumo&) = delete;
    ~Resumo();
    void acrescentar(std::string_view dados);
    // Ends the digest: that of everything given, none if the provider failed at any step.
    std::optional<std::array<unsigned char, bytes>> terminar();

    // The provider's running state; only plataforma/ sees its insides.
    struct Estado;

  private:
    std::unique_ptr<Estado> estado_;
};

// Both forms are built once, in plataforma_nucleo.
extern template class Resumo<Algoritmo::sha256>;
extern template class Resumo<Algoritmo::sha512>;

}  // namespace nuvra::plataforma
