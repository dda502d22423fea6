#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/windows/texto_largo.h"

namespace nuvra {
namespace {

const std::string texto_invalido = " (os error 1113)";

bool termina_com(const std::string& texto, const std::string& fim) {
    return texto.size() >= fim.size() &&
           texto.compare(texto.size() - fim.size(), fim.size(), fim) == 0;
}

TEST(TextoLargo, ConverteIdaEVolta) {
    const std::vector<std::pair<std::string, std::wstring>> casos = {
        {"", L""},
        {"instalar", L"instalar"},
        {"ação ñ €", L"a\u00e7\u00e3o \u00f1 \u20ac"},
        {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"},  // beyond the BMP: a surrogate pair
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& [utf8, utf16] : casos) {
        EXPECT_EQ(utf16_de_utf8(utf8), utf16) << utf8;
        EXPECT_EQ(utf8_de_utf16(utf16), utf8) << utf8;
    }
}

TEST(TextoLargo, RecusaUtf8Invalido) {
    const std::vector<std::string> casos = {
        "\x80",               // continuation byte alone
        "a\xC3",              // sequence cut short at the end
        "\xC3(",              // sequence cut short in the middle
        "\xC0\xAF",           // overlong form of '/'
        "\xED\xA0\x80",       // a surrogate written as UTF-8
        "\xF4\x90\x80\x80",   // beyond U+10FFFF
        "\xFF",               // never valid
        "caminho\\\xE9.txt",  // Latin-1, not UTF-8
    };
    for (const auto& texto : casos) {
        const auto r = utf16_de_utf8(texto);
        ASSERT_FALSE(r.has_value()) << testing::PrintToString(texto);
        EXPECT_TRUE(termina_com(r.error(), texto_invalido)) << r.error();
    }
}

TEST(TextoLargo, RecusaUtf16Invalido) {
    const std::vector<std::wstring> casos = {
        std::wstring(1, wchar_t(0xD800)),         // high surrogate alone
        std::wstring(L"a") + wchar_t(0xDC00),     // low surrogate alone
        std::wstring(1, wchar_t(0xD83D)) + L"x",  // high surrogate not followed by a low one
        std::wstring(1, wchar_t(0xDE00)) + wchar_t(0xD83D),  // the pair in the wrong order
    };
    for (const auto& texto : casos) {
        const auto r = utf8_de_utf16(texto);
        ASSERT_FALSE(r.has_value()) << testing::PrintToString(texto);
        EXPECT_TRUE(termina_com(r.error(), texto_invalido)) << r.error();
    }
}

// What is only shown or handed on keeps every valid character and marks each broken piece with
// U+FFFD instead of failing.
TEST(TextoLargo, SubstituiOQueNaoETexto) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::vector<std::pair<std::string, std::string>> utf8 = {
        {"", ""},
        {"ação €", "ação €"},
        {"\x80", fffd},
        {"a\xC3", "a" + fffd},
        {"\xC3(", fffd + "("},
        {"\xFF", fffd},
        {"caminho\\\xE9.txt", "caminho\\" + fffd + ".txt"},
    };
    for (const auto& [entrada, saida] : utf8) {
        const auto largo = utf16_de_utf8_substituindo(entrada);
        EXPECT_EQ(utf8_de_utf16(largo), saida) << testing::PrintToString(entrada);
    }
    const std::vector<std::pair<std::wstring, std::string>> utf16 = {
        {L"", ""},
        {L"a\u00e7\u00e3o \xD83D\xDE00", "ação \xF0\x9F\x98\x80"},
        {std::wstring(1, wchar_t(0xD800)), fffd},
        {std::wstring(L"a") + wchar_t(0xDC00), "a" + fffd},
        {std::wstring(1, wchar_t(0xD83D)) + L"x", fffd + "x"},
        {std::wstring(1, wchar_t(0xDE00)) + wchar_t(0xD83D), fffd + fffd},
    };
    for (const auto& [entrada, saida] : utf16)
        EXPECT_EQ(utf8_de_utf16_substituindo(entrada), saida) << testing::PrintToString(entrada);
}

TEST(TextoLargo, CaminhosEmUtf16) {
    const std::string utf8 = "C:\\ProgramData\\Nuvra Dorvi\\apps\\jogo-ação\\1.0\\😀.exe";
    const auto caminho = caminho_de_utf8(utf8);
    ASSERT_TRUE(caminho.has_value()) << caminho.error();
    EXPECT_EQ(caminho->native(),
              L"C:\\ProgramData\\Nuvra Dorvi\\apps\\jogo-a\u00e7\u00e3o\\1.0\\\xD83D\xDE00.exe");
    EXPECT_EQ(caminho->filename().native(), L"\xD83D\xDE00.exe");
    EXPECT_EQ(utf8_de_caminho(*caminho), utf8);

    EXPECT_FALSE(caminho_de_utf8("C:\\apps\\\xE9").has_value());
    EXPECT_FALSE(
        utf8_de_caminho(std::filesystem::path(std::wstring(1, wchar_t(0xD800)))).has_value());
}

}  // namespace
}  // namespace nuvra
