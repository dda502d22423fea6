#include "base/sha256.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace nuvra {
namespace {

// Fed in any pieces, BCrypt's running digest is the one-shot digest of the whole.
TEST(Sha256Windows, EmPedacosComoInteiro) {
    std::string dados;
    for (int i = 0; i < 300000; ++i)
        dados += static_cast<char>(i * 7 + i / 13);
    const auto inteiro = sha256(dados);
    ASSERT_TRUE(inteiro);
    const std::array<unsigned char, 32> abc = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea,
                                               0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
                                               0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c,
                                               0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
    EXPECT_EQ(sha256("abc"), abc);
    for (const std::size_t pedaco :
         {std::size_t{1}, std::size_t{63}, std::size_t{4096}, dados.size()}) {
        Sha256 h;
        for (std::size_t p = 0; p < dados.size(); p += pedaco)
            h.acrescentar(std::string_view(dados).substr(p, pedaco));
        EXPECT_EQ(h.terminar(), inteiro) << pedaco;
    }
    Sha256 vazio;
    EXPECT_EQ(vazio.terminar(), sha256(""));
}

}  // namespace
}  // namespace nuvra
