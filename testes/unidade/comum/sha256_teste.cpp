#include "base/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nuvra {
namespace {

// Fed in any pieces, the digest is that of the whole.
TEST(Sha256, EmPedacosComoInteiro) {
    std::string dados;
    for (int i = 0; i < 300000; ++i)
        dados += static_cast<char>(i * 7 + i / 13);
    EXPECT_EQ(sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    for (const std::size_t pedaco :
         {std::size_t{1}, std::size_t{63}, std::size_t{4096}, dados.size()}) {
        Sha256 h;
        for (std::size_t p = 0; p < dados.size(); p += pedaco)
            h.acrescentar(std::string_view(dados).substr(p, pedaco));
        EXPECT_EQ(h.hex(), sha256_hex(dados)) << pedaco;
    }
    Sha256 vazio;
    EXPECT_EQ(vazio.hex(), sha256_hex(""));
}

}  // namespace
}  // namespace nuvra
