#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comum/json_cursor.h"
#include "testes/unidade/comum/falhas_json.h"

namespace nuvra {
namespace {

// Reads one value and skips whatever it holds, as a reader does with members it ignores.
bool pular_tudo(std::string_view texto, std::size_t profundidade, std::string* falha = nullptr) {
    CursorJson c(texto, profundidade);
    ValorCursor v;
    const bool ok = c.ler(v) && c.pular(v) && c.fim();
    if (falha) *falha = c.falha();
    return ok;
}

TEST(CursorJson, PularConfereOQuePula) {
    const std::vector<std::string> recusas = {
        R"({"a":1e400})",           R"({"a":[1,]})",   R"({"a":"\ud800"})", "{\"a\":\"\xC0\xAF\"}",
        "{\"a\":\"\xED\xA0\x80\"}", R"({"a":[[[]]]})", R"({"a":01})",       R"({"a":tru})",
        R"({"a":{"b" 1}})",         R"({"a":"\x"})",   "{\"a\":\"\t\"}",    R"({"a":1,"a")",
    };
    for (const auto& t : recusas)
        EXPECT_FALSE(pular_tudo(t, 3)) << t;
    EXPECT_TRUE(pular_tudo(R"({"a":[[1e-400,-0,"\u00e9\ud83d\ude00"]],"a":{}})", 3));
}

TEST(CursorJson, TextosComEscapes) {
    CursorJson c(R"(["a\"b\\\/\b\f\n\r\t", "\u00e9\ud83d\ude00\u0000x", "sem"])", 1);
    ValorCursor v;
    std::vector<std::string> lidos;
    ASSERT_TRUE(c.ler(v));
    while (c.item()) {
        ASSERT_TRUE(c.ler(v));
        lidos.emplace_back(v.texto);
    }
    EXPECT_TRUE(c.fim()) << c.falha();
    const std::vector<std::string> esperados = {
        "a\"b\\/\b\f\n\r\t", std::string("\xC3\xA9\xF0\x9F\x98\x80\0x", 8), "sem"};
    EXPECT_EQ(lidos, esperados);
}

// A string read into the caller's buffer lands after what it held, escapes resolved or not; any
// other value leaves the buffer alone, and the cursor's own strings read as before.
TEST(CursorJson, TextoNoDestino) {
    CursorJson c(R"(["plano", "a\"b\u00e9", 12, "\n", "fim\t"])", 1);
    ValorCursor v;
    ASSERT_TRUE(c.ler(v));
    const std::vector<std::string> esperados = {"plano", "a\"b\xC3\xA9", "", "\n"};
    for (const auto& esperado : esperados) {
        std::string destino = "pre";
        ASSERT_TRUE(c.item());
        ASSERT_TRUE(c.ler(v, destino)) << c.falha();
        EXPECT_EQ(destino, "pre" + esperado);
        if (v.tipo == ValorJson::Tipo::texto) {
            EXPECT_EQ(v.texto, esperado);
        }
    }
    ASSERT_TRUE(c.item());
    ASSERT_TRUE(c.ler(v));
    EXPECT_EQ(v.texto, "fim\t");
    EXPECT_FALSE(c.item());
    EXPECT_TRUE(c.fim()) << c.falha();

    std::string destino;
    CursorJson ruim(R"("a\x")", 1);
    EXPECT_FALSE(ruim.ler(v, destino));
    EXPECT_TRUE(ruim.falha().ends_with(" at line 1, column 3")) << ruim.falha();
}

// Faults are placed where the tree reader places them.
TEST(CursorJson, PosicaoDasFalhas) {
    for (const auto& f : teste::falhas_json()) {
        std::string falha;
        ASSERT_FALSE(pular_tudo(f.texto, 2, &falha)) << f.texto;
        EXPECT_TRUE(falha.ends_with(f.fim)) << falha;
    }
}

// Plain runs are skipped many bytes at a time: whatever ends one (the closing quote, an escape, a
// control character, a multi-byte sequence, well-formed or not, the end of the text) is found at
// every offset within and across those steps.
TEST(CursorJson, FimDoTrechoEmCadaPosicao) {
    struct Caso {
        std::string fim, valor;
        bool falha_no_fim;  // a fault placed at the end's first byte; else none, or at the quote
    };
    const std::vector<Caso> casos = {
        {"\"", "", false},         {"\\n\"", "\n", false},
        {"\x7F\"", "\x7F", false}, {"\xC3\xA9\"", "\xC3\xA9", false},
        {"\x01\"", "", true},      {"\xFF\"", "", true},
        {"\xE2\x82\"", "", true},  {"", "", false},
    };
    for (std::size_t n = 0; n < 40; ++n) {
        for (const auto& c : casos) {
            const std::string texto = "\"" + std::string(n, 'a') + c.fim;
            CursorJson cursor(texto, 1);
            ValorCursor v;
            if (c.fim.empty()) {
                EXPECT_FALSE(cursor.ler(v)) << texto;
                EXPECT_TRUE(cursor.falha().ends_with("column 1")) << cursor.falha();
            } else if (c.falha_no_fim) {
                EXPECT_FALSE(cursor.ler(v)) << texto;
                EXPECT_TRUE(cursor.falha().ends_with("column " + std::to_string(n + 2)))
                    << cursor.falha();
            } else {
                ASSERT_TRUE(cursor.ler(v)) << cursor.falha();
                EXPECT_EQ(v.texto, std::string(n, 'a') + c.valor);
            }
        }
    }
}

}  // namespace
}  // namespace nuvra
