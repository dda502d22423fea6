#include "plataforma/sha512.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <optional>
#include <string>

namespace nuvra::plataforma {
namespace {

using Resumo512 = std::array<unsigned char, 64>;

std::optional<Resumo512> inteiro(std::string_view dados) {
    Sha512 h;
    h.acrescentar(dados);
    return h.terminar();
}

// The provider's digest is the standard one, and fed in any pieces it is that of the whole;
// libsodium's own SHA-512 is the independent reference.
TEST(Sha512, ConhecidoEEmPedacos) {
    const Resumo512 abc = {0xdd, 0xaf, 0x35, 0xa1, 0x93, 0x61, 0x7a, 0xba, 0xcc, 0x41, 0x73,
                           0x49, 0xae, 0x20, 0x41, 0x31, 0x12, 0xe6, 0xfa, 0x4e, 0x89, 0xa9,
                           0x7e, 0xa2, 0x0a, 0x9e, 0xee, 0xe6, 0x4b, 0x55, 0xd3, 0x9a, 0x21,
                           0x92, 0x99, 0x2a, 0x27, 0x4f, 0xc1, 0xa8, 0x36, 0xba, 0x3c, 0x23,
                           0xa3, 0xfe, 0xeb, 0xbd, 0x45, 0x4d, 0x44, 0x23, 0x64, 0x3c, 0xe8,
                           0x0e, 0x2a, 0x9a, 0xc9, 0x4f, 0xa5, 0x4c, 0xa4, 0x9f};
    EXPECT_EQ(inteiro("abc"), abc);

    std::string dados;
    for (int i = 0; i < 300000; ++i)
        dados += static_cast<char>(i * 7 + i / 13);
    Resumo512 referencia;
    crypto_hash_sha512(referencia.data(), reinterpret_cast<const unsigned char*>(dados.data()),
                       dados.size());
    EXPECT_EQ(inteiro(dados), referencia);
    // Pieces of each size from 0 to 300 in turn, so that block edges fall at every offset.
    Sha512 h;
    for (std::size_t p = 0, n = 0; p < dados.size(); p += n, n = (n + 1) % 301)
        h.acrescentar(std::string_view(dados).substr(p, n));
    EXPECT_EQ(h.terminar(), referencia);
    Resumo512 vazio;
    crypto_hash_sha512(vazio.data(), nullptr, 0);
    EXPECT_EQ(inteiro(""), vazio);
}

}  // namespace
}  // namespace nuvra::plataforma
