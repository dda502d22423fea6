/*
 * Tests ler_pedido, which turns one request line into a Pedido variant, and the way back through
 * valor_pedido and escrever_linha. A request is either an object with an op member plus that op's
 * named fields, or a positional array holding the op name followed by its fields. The last test
 * checks that each written line is read back as the same request.
 */
#include <gtest/gtest.h>

#include <string>

#include "comum/protocolo.h"

namespace nuvra {
namespace {

// Gives the outer object plus niveis - 1 empty nested arrays, so the object itself counts as one
// of the niveis levels.
std::string aninhado(int niveis) {
    std::string s = "{\"op\":\"ping\",\"x\":";
    for (int i = 1; i < niveis; ++i)
        s += "[";
    for (int i = 1; i < niveis; ++i)
        s += "]";
    return s + "}";
}

TEST(LerPedido, AceitaAsFormasDoProtocolo) {
    const struct {
        std::string texto;
        Pedido esperado;
    } casos[] = {
        {"{\"op\":\"ping\"}\n", Ping{}},
        {"{\"op\":\"ping\",\"versao\":\"x\",\"n\":[1,2]}", Ping{}},
        {" \t{\"op\":\"ping\"}\r\n", Ping{}},
        {"{\"id\":\"abc\",\"op\":\"voltar\"}", Voltar{"abc"}},
        {"{\"op\":\"desinstalar\",\"id\":\"a\",\"extra\":{\"x\":[true,null]}}", Desinstalar{"a"}},
        {"{\"op\":\"voltar\",\"id\":\"a\",\"x\":1,\"x\":2}", Voltar{"a"}},
        {"{\"op\":\"voltar\",\"id\":\"a\",\"manifesto\":5}", Voltar{"a"}},
        {"{\"o\\u0070\":\"voltar\",\"id\":\"a\\u0062\\\"\\\\c\"}", Voltar{"ab\"\\c"}},
        {"{\"arquivo\":\"C:\\\\p.zip\",\"assinatura\":\"s\",\"id\":\"i\",\"manifesto\":\"m\","
         "\"op\":\"instalar\",\"mais\":{}}",
         Instalar{"m", "s", "i", "C:\\p.zip"}},
        {"{\"op\":\"atualizar_dorvi\",\"arquivo\":\"/tmp/s\",\"assinatura\":\"sig\"}",
         AtualizarDorvi{"/tmp/s", "sig"}},
        {"[\"voltar\",\"abc\"]", Voltar{"abc"}},
        {"[\"ping\"]", Ping{}},
        {"[\"instalar\",\"m\",\"s\",\"i\",\"a\"]", Instalar{"m", "s", "i", "a"}},
        {"[\"atualizar_dorvi\",\"a\",\"s\"]", AtualizarDorvi{"a", "s"}},
        {aninhado(127), Ping{}},
        {"{\"op\":\"ping\",\"n\":1e308,\"m\":-0}", Ping{}},
    };
    for (const auto& c : casos) {
        const auto r = ler_pedido(c.texto);
        ASSERT_TRUE(r.has_value()) << c.texto << ": " << r.error();
        EXPECT_EQ(*r, c.esperado) << c.texto;
    }
}

TEST(LerPedido, RecusaOQueNaoEPedido) {
    // Refused: a missing or non-string op, an op in other letter case, a missing or wrong-typed
    // field, and a repeated op or field. Also refused are positional arrays with the wrong item
    // count, a top value that is not an object or array, a BOM and trailing text. So are a number
    // beyond double range, a trailing comma, an unclosed object and depth 128.
    const std::string casos[] = {
        "",
        "\n",
        "{}",
        "{\"op\":\"Voltar\",\"id\":\"a\"}",
        "{\"op\":2}",
        "{\"op\":null}",
        "{\"op\":\"voltar\"}",
        "{\"op\":\"voltar\",\"id\":5}",
        "{\"op\":\"voltar\",\"id\":\"a\",\"id\":\"a\"}",
        "{\"op\":\"voltar\",\"op\":\"voltar\",\"id\":\"a\"}",
        "{\"op\":\"instalar\",\"assinatura\":\"s\",\"id\":\"i\",\"arquivo\":\"a\"}",
        "{\"op\":\"instalar\",\"manifesto\":\"m\",\"id\":\"i\",\"arquivo\":\"a\"}",
        "{\"op\":\"instalar\",\"manifesto\":\"m\",\"assinatura\":\"s\",\"arquivo\":\"a\"}",
        "{\"op\":\"instalar\",\"manifesto\":\"m\",\"assinatura\":\"s\",\"id\":\"i\"}",
        "{\"op\":\"atualizar_dorvi\",\"arquivo\":\"a\"}",
        "[]",
        "[\"voltar\"]",
        "[\"voltar\",\"abc\",\"x\"]",
        "[\"voltar\",5]",
        "[\"ping\",\"x\"]",
        "[2]",
        "\"ping\"",
        "null",
        "true",
        "3",
        "\xef\xbb\xbf{\"op\":\"ping\"}",
        "{\"op\":\"ping\"} {\"op\":\"ping\"}",
        "{\"op\":\"ping\"}x",
        "{\"op\":\"ping\",\"n\":1e400}",
        "{\"op\":\"ping\",}",
        "{\"op\":\"ping\"",
        aninhado(128),
    };
    for (const auto& texto : casos)
        EXPECT_FALSE(ler_pedido(texto).has_value()) << texto;
}

// What the app writes is exactly what the service reads back, as one line with sorted keys.
TEST(EscreverPedido, LinhaOrdenadaQueOServicoLeDeVolta) {
    const std::string estranho = "C:\\Program Files\\\"a\"\n\t\x01é";
    const struct {
        Pedido pedido;
        std::string linha;
    } casos[] = {
        {Ping{}, "{\"op\":\"ping\"}\n"},
        {Instalar{"m", "s", "i", "a"},
         "{\"arquivo\":\"a\",\"assinatura\":\"s\",\"id\":\"i\",\"manifesto\":\"m\",\"op\":"
         "\"instalar\"}\n"},
        {Voltar{"app"}, "{\"id\":\"app\",\"op\":\"voltar\"}\n"},
        {Desinstalar{"app"}, "{\"id\":\"app\",\"op\":\"desinstalar\"}\n"},
        {AtualizarDorvi{estranho, "sig"},
         "{\"arquivo\":\"C:\\\\Program Files\\\\\\\"a\\\"\\n\\t\\u0001é\",\"assinatura\":"
         "\"sig\",\"op\":\"atualizar_dorvi\"}\n"},
    };
    for (const auto& c : casos) {
        const auto linha = escrever_linha(valor_pedido(c.pedido));
        EXPECT_EQ(linha, c.linha);
        // ler_pedido accepts the newline escrever_linha ends with, so the line is read back
        // unchanged.
        EXPECT_EQ(ler_pedido(linha), c.pedido) << linha;
    }
}

}  // namespace
}  // namespace nuvra
