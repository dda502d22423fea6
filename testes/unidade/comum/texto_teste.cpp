/*
 * Checks the text helpers: strict UTF-8 validation, trimming of Unicode whitespace at both ends,
 * and comparison of hex digests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/sha256.h"
#include "base/texto.h"

namespace nuvra {
namespace {

TEST(Texto, Utf8Valido) {
    // An embedded NUL is valid. Truncated sequences, overlong forms, surrogates, code points above
    // U+10FFFF and stray continuation or 0xFF bytes are not.
    const std::vector<std::pair<std::string, bool>> casos = {
        {"", true},
        {"ação ✓ \xF0\x9F\x98\x80", true},
        {std::string("a\0b", 3), true},
        {"\xC3", false},              // cut short
        {"\xC0\xAF", false},          // overlong
        {"\xE0\x80\xAF", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\x80", false},
        {"\xFF", false},
    };
    for (const auto& [bytes, valido] : casos)
        EXPECT_EQ(utf8_valido(bytes), valido) << testing::PrintToString(bytes);
}

TEST(Texto, AparaEspacoUnicode) {
    // Trimming works by code point, so multibyte spaces such as NBSP, U+0085 and the ideographic
    // space are removed, while the zero width space stays. An invalid tail stops the trim and is
    // kept as is.
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"  abc\n", "abc"},
        {"\t\r\v\f abc", "abc"},
        {"\xC2\xA0"
         "abc\xE3\x80\x80",
         "abc"},  // NBSP, ideographic space
        {"\xE2\x80\xA8"
         "a b\xC2\x85\xE2\x80\x8A",
         "a b"},  // U+2028, U+0085, U+200A
        {"\xE2\x80\x8B"
         "abc",
         "\xE2\x80\x8B"
         "abc"},                 // zero width space is not one
        {"abc\xC3", "abc\xC3"},  // broken tail left alone
        {" \n ", ""},
        {"", ""},
    };
    for (const auto& [entrada, saida] : casos)
        EXPECT_EQ(aparar_espaco_unicode(entrada), saida) << testing::PrintToString(entrada);
}

TEST(Sha256, ResumoEComparacao) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    const std::string d = sha256_hex("abc");
    std::string maiusculo = d;
    for (auto& c : maiusculo)
        c = static_cast<char>(std::toupper(c));
    // digest_confere ignores hex letter case but needs the same length. An empty expected text
    // never matches, even against an empty digest.
    const std::vector<std::pair<std::string, bool>> casos = {
        {d, true}, {maiusculo, true}, {d.substr(1), false}, {d + "0", false}, {"", false},
    };
    for (const auto& [esperado, confere] : casos)
        EXPECT_EQ(digest_confere(d, esperado), confere) << esperado;
    EXPECT_FALSE(digest_confere("", ""));
}

}  // namespace
}  // namespace nuvra
