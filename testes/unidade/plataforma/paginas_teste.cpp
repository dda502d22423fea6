#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "plataforma/paginas.h"

namespace nuvra::plataforma {
namespace {

// The advice must never touch what the memory holds: a range with data in it, beginning and
// ending inside pages, stays as it was, and so do the bytes around it.
TEST(Paginas, PrepararNaoMudaOConteudo) {
    std::vector<unsigned char> bytes(3u << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    const auto antes = bytes;
    for (const auto& [de, tamanho] :
         {std::pair<std::size_t, std::size_t>{1, (2u << 20) + 5}, {4096, 4096}, {100, 10}, {0, 0}})
        preparar_escrita(bytes.data() + de, tamanho);
    EXPECT_EQ(bytes, antes);
}

}  // namespace
}  // namespace nuvra::plataforma
