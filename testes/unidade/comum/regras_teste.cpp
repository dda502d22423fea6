/*
 * Table tests for the text rules: which forms a program id, a version text and an executable path
 * may take, and how version texts split into numbers and compare.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comum/regras.h"

namespace nuvra {
namespace {

struct CasoTexto {
    std::string texto;
    bool valido;
};

TEST(Regras, IdPrograma) {
    // Accepted ids are 1 to 40 bytes of lowercase letters, digits and '-'. Uppercase, '_', '.',
    // space, slashes and non-ASCII are refused.
    const std::vector<CasoTexto> casos = {
        {"a", true},
        {"-", true},
        {std::string(40, 'z'), true},
        {"0123", true},
        {"a--b-", true},
        {"", false},
        {std::string(41, 'a'), false},
        {"App", false},
        {"a_b", false},
        {"a.b", false},
        {"a b", false},
        {"a/b", false},
        {"a\\b", false},
        {"ação", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(id_valido(c.texto), c.valido) << c.texto;
}

TEST(Regras, TextoVersao) {
    // 1 to 20 bytes of letters, digits, '.' and '-'. A lone dot, a trailing or doubled dot and any
    // other byte are refused, though a leading dot passes.
    const std::vector<CasoTexto> casos = {
        {"1.2.3", true},
        {"2024-01", true},
        {"1.0-RC2", true},
        {".5", true},
        {"a1234567890.-bcdefgh", true},  // 20 bytes
        {".", false},
        {"1.0.", false},
        {"", false},
        {"a1234567890.-bcdefghi", false},  // 21 bytes
        {"1..2", false},
        {"1.0+b", false},
        {"1_0", false},
        {"1 0", false},
        {"1.0é", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(versao_valida(c.texto), c.valido) << c.texto;
}

TEST(Regras, CaminhoExecutavel) {
    // Empty is allowed, and so are relative paths with either separator. Any "..", even inside a
    // name, a leading separator and a drive prefix with or without a slash are refused.
    const std::vector<CasoTexto> casos = {
        {"", true},           {"app.exe", true},       {"bin\\app.exe", true}, {"bin/app", true},
        {"..\\x.exe", false}, {"a\\..\\x.exe", false}, {"a..b.exe", false},    {"\\x.exe", false},
        {"/x.exe", false},    {"C:\\x.exe", false},    {"C:x.exe", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(exe_valido(c.texto), c.valido) << c.texto;
}

TEST(Regras, PartesVersao) {
    // The cases split at '.' and '-'. A part made of digits, with at most one leading '+', becomes
    // its value if it fits 32 bits; any other part, empty or too large, becomes 0. For example,
    // "1.2.3+build" gives 1, 2, 0.
    const std::vector<std::pair<std::string, std::vector<std::uint32_t>>> casos = {
        {"", {0}},
        {"2.0-beta", {2, 0, 0}},
        {"1.2.3+build", {1, 2, 0}},
        {"rc2", {0}},
        {"1..2", {1, 0, 2}},
        {"-1.", {0, 1, 0}},
        {"01.+5.+", {1, 5, 0}},
        {"++5", {0}},
        {"4294967295", {4294967295u}},
        {"4294967296", {0}},
        {"99999999999999999999999", {0}},
    };
    for (const auto& [texto, partes] : casos)
        EXPECT_EQ(partes_versao(texto), partes) << texto;
}

TEST(Regras, VersaoMaisNova) {
    struct Caso {
        std::string a, b;
        bool mais_nova;
    };
    // Parts compare as numbers, so 1.10 beats 1.9. When one list is a prefix of the other, the
    // longer wins: "1.0" beats "1", and "2.0-beta" beats "2.0". Equal lists, such as "01.2" and
    // "1.2", are never newer either way.
    const std::vector<Caso> casos = {
        {"1.10", "1.9", true},
        {"1.9", "1.10", false},
        {"2", "1.99.99", true},
        {"1.0", "1", true},
        {"1.0.0", "1.0", true},
        {"1", "1.0", false},
        {"1.2", "1.2", false},
        {"2.0-beta", "2.0", true},
        {"1.2.3+build", "1.2.3", false},
        {"01.2", "1.2", false},
        {"1.2", "01.2", false},
        {"+5", "4", true},
        {"1.4294967296", "1.0", false},
        {"4294967295", "4294967294", true},
        {"", "0", false},
        {"0", "", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(versao_mais_nova(c.a, c.b), c.mais_nova) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace nuvra
