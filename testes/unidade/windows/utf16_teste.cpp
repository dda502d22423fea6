#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plataforma/windows/utf16.h"

namespace nuvra::plataforma {
namespace {

TEST(Utf8DeUtf16le, BlobDaCredencial) {
    struct Caso {
        std::vector<unsigned char> blob;
        std::optional<std::string> texto;
    };
    const Caso casos[] = {
        {{}, ""},
        {{'t', 0, 'k', 0}, "tk"},
        {{0xE9, 0x00, 0xAC, 0x20}, "\xC3\xA9\xE2\x82\xAC"},  // é €
        {{0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"},      // U+1F600 as a pair
        {{'a', 0, 0, 0, 'b', 0}, std::string("a\0b", 3)},    // a zero unit is kept
        {{'t', 0, 'k'}, std::nullopt},                       // odd length
        {{'a', 0, 0x3D, 0xD8}, std::nullopt},                // high surrogate at the end
        {{0x3D, 0xD8, 'a', 0}, std::nullopt},                // high surrogate, no low one
        {{0x00, 0xDE, 'a', 0}, std::nullopt},                // lone low surrogate
    };
    for (const auto& c : casos) {
        std::vector<std::byte> bytes;
        for (unsigned char b : c.blob)
            bytes.push_back(static_cast<std::byte>(b));
        EXPECT_EQ(utf8_de_utf16le(bytes), c.texto) << c.blob.size();
    }
}

}  // namespace
}  // namespace nuvra::plataforma
