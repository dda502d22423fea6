/*
 * Checks that the Sha256 hasher, fed the same bytes in pieces of 1, 63 or 4096 bytes or all at
 * once, finishes with the same digest as the one-shot sha256 and sha256_hex calls. Both the
 * raw-byte form and the hex form are checked.
 */
#include "base/sha256.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace nuvra {
namespace {

// Fed in any pieces, the running digest is the one-shot digest of the whole, in both forms.
TEST(Sha256, EmPedacosComoInteiro) {
    std::string dados;
    // 300000 varied bytes span many 64-byte blocks; with 63-byte pieces the block edges fall
    // inside pieces.
    for (int i = 0; i < 300000; ++i)
        dados += static_cast<char>(i * 7 + i / 13);
    const std::array<unsigned char, 32> abc = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea,
                                               0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
                                               0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c,
                                               0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
    EXPECT_EQ(sha256("abc"), abc);
    EXPECT_EQ(sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const auto inteiro = sha256(dados);
    ASSERT_TRUE(inteiro);
    for (const std::size_t pedaco :
         {std::size_t{1}, std::size_t{63}, std::size_t{4096}, dados.size()}) {
        // Each hasher is finished once, through one form only, so the byte and hex endings are
        // checked separately.
        Sha256 bytes, hex;
        for (std::size_t p = 0; p < dados.size(); p += pedaco) {
            bytes.acrescentar(std::string_view(dados).substr(p, pedaco));
            hex.acrescentar(std::string_view(dados).substr(p, pedaco));
        }
        EXPECT_EQ(bytes.terminar(), inteiro) << pedaco;
        EXPECT_EQ(hex.hex(), sha256_hex(dados)) << pedaco;
    }
    // A hasher that never received bytes must give the digest of the empty text in both forms.
    Sha256 vazio_bytes, vazio_hex;
    EXPECT_EQ(vazio_bytes.terminar(), sha256(""));
    EXPECT_EQ(vazio_hex.hex(), sha256_hex(""));
}

}  // namespace
}  // namespace nuvra
