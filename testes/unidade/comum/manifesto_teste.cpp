/*
 * Tests ler_manifesto, which reads a catalog and fills AppCatalogo entries. The catalog is either
 * {"apps":[...]} with named members per app, or [[...]] with positional arrays. entrada and
 * manifesto build texts from one full valid entry, so each case changes a single thing. Reading
 * failures must give texto_formato_inesperado, and value rule failures texto_dados_invalidos.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "comum/catalogo_etapas.h"

namespace nuvra {
namespace {

// One complete entry; `trocar` replaces the text of one member (nothing removes it).
std::string entrada(const std::string& extra = "", const std::string& sem = "") {
    // The table holds the ten members in order. A member named by `sem` is left out, and `extra`
    // is raw member text appended after the rest. A test therefore changes a member by dropping it
    // with `sem` and passing its new text in `extra`.
    const std::vector<std::pair<std::string, std::string>> membros = {
        {"id", "\"editor\""},   {"nome", "\"Editor\""}, {"descricao", "\"Texto\""},
        {"matiz", "210.5"},     {"versao", "1.2.0"},    {"url", "\"https://x/e.zip\""},
        {"sha256", "\"AB12\""}, {"tamanho", "1024"},    {"exe", "\"bin\\\\e.exe\""},
        {"notas", "\"n\""}};
    std::string s = "{";
    for (const auto& [nome, valor] : membros) {
        if (nome == sem) continue;
        // Only versao is stored without quotes in the table, so it is wrapped here; every other
        // value is already JSON text.
        const std::string v = nome == "versao" ? "\"" + valor + "\"" : valor;
        s += "\"" + nome + "\":" + v + ",";
    }
    s += extra.empty() ? "" : extra + ",";
    // The loop always leaves a trailing comma, and overwriting it closes the object, e.g.
    // {…"notas":"n",} becomes {…"notas":"n"}.
    s.back() = '}';
    return s;
}

std::string manifesto(const std::string& apps) {
    return "{\"apps\":[" + apps + "]}";
}

TEST(Manifesto, LeituraCompletaEPadroes) {
    const auto apps = ler_manifesto(manifesto(entrada()));
    ASSERT_TRUE(apps) << apps.error();
    ASSERT_EQ(apps->size(), 1u);
    const AppCatalogo& a = (*apps)[0];
    EXPECT_EQ(a.id, "editor");
    EXPECT_EQ(a.nome, "Editor");
    EXPECT_EQ(a.descricao, "Texto");
    EXPECT_EQ(a.matiz, 210.5f);
    EXPECT_EQ(a.versao, "1.2.0");
    EXPECT_EQ(a.url, "https://x/e.zip");
    EXPECT_EQ(a.sha256, "AB12");
    EXPECT_EQ(a.tamanho, 1024u);
    EXPECT_EQ(a.exe, "bin\\e.exe");
    EXPECT_EQ(a.notas, "n");

    // An object entry needs only id, nome, versao, url, sha256 and exe; descricao, matiz, tamanho
    // and notas fall back to empty or zero.
    const auto minimo = ler_manifesto(
        manifesto(R"({"id":"a","nome":"A","versao":"1","url":"u","sha256":"s","exe":""})"));
    ASSERT_TRUE(minimo) << minimo.error();
    EXPECT_EQ((*minimo)[0].descricao, "");
    EXPECT_EQ((*minimo)[0].matiz, 0.0f);
    EXPECT_EQ((*minimo)[0].tamanho, 0u);
    EXPECT_EQ((*minimo)[0].notas, "");
    EXPECT_EQ((*minimo)[0].exe, "");

    // Positional items are id, nome, descricao, matiz, versao, url, sha256, tamanho, exe and an
    // optional notas, so an entry has nine or ten. tamanho takes the full uint64 range, and two
    // entries with the same id are both kept.
    const auto lista =
        ler_manifesto(R"([[["a","A","d",-20.5,"1.0","u","s",18446744073709551615,"e"],)"
                      R"(["a","B","",200,"2.0","u","s",0,"f","nota"]]])");
    ASSERT_TRUE(lista) << lista.error();
    ASSERT_EQ(lista->size(), 2u);
    EXPECT_EQ((*lista)[0].matiz, -20.5f);
    EXPECT_EQ((*lista)[0].tamanho, UINT64_MAX);
    EXPECT_EQ((*lista)[0].notas, "");
    EXPECT_EQ((*lista)[1].nome, "B");
    EXPECT_EQ((*lista)[1].notas, "nota");
}

TEST(Manifesto, MatizComoFloatMaisProximo) {
    struct Caso {
        std::string texto;
        float valor;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // matiz is rounded once from the decimal text to the nearest float. For example, 16777217 lies
    // halfway between the floats 16777216 and 16777218 and ties to the even one. Overflow becomes
    // an infinity and underflow zero, with no error.
    const std::vector<Caso> casos = {
        {"0.1", 0.1f},
        {"16777217", 16777216.0f},
        // Between two floats, just above the midpoint: rounding through a double would tie.
        {"1.000000059604644775390625000001", 1.00000012f},
        {"-0", -0.0f},
        {"1e39", inf},
        {"-1e39", -inf},
        {"3.4028235e38", 3.4028235e38f},
        {"1e-50", 0.0f},
        {"1.0e-45", 1e-45f},
        {"123456789012345678901234567890", 1.2345679e29f},
    };
    for (const auto& c : casos) {
        const auto apps = ler_manifesto(
            manifesto("[\"a\",\"A\",\"\"," + c.texto + ",\"1\",\"u\",\"s\",0,\"e\"]"));
        ASSERT_TRUE(apps) << c.texto;
        EXPECT_EQ((*apps)[0].matiz, c.valor) << c.texto;
        // EXPECT_EQ counts -0.0f equal to 0.0f, so the sign is checked on its own.
        EXPECT_EQ(std::signbit((*apps)[0].matiz), std::signbit(c.valor)) << c.texto;
    }
}

TEST(Manifesto, Aceitos) {
    const std::vector<std::string> casos = {
        R"({"apps":[]})",
        " \r\n\t{\"apps\":[]}\n\r \t",
        R"({"x":1,"apps":[],"y":{"apps":2}})",
        R"([[]])",
        manifesto(entrada("\"outro\":[1,{}],\"ID\":5")),
        // Names inside a skipped member are nobody's fields.
        manifesto(entrada(R"("x":{"id":5,"apps":null,"nome":[{"url":1}]})")),
        manifesto(entrada() + "," + entrada()),
        manifesto(entrada(R"("exe":"")", "exe")),
        manifesto(entrada(R"("i\u0064":"editor")", "id")),
    };
    for (const auto& c : casos)
        EXPECT_TRUE(ler_manifesto(c)) << c;
}

// Builds an object niveis levels deep: the outer object plus niveis - 1 empty nested arrays, e.g.
// 3 gives {"apps":[],"x":[[]]}.
std::string aninhado(int niveis) {
    std::string s = "{\"apps\":[],\"x\":";
    for (int i = 0; i < niveis - 1; ++i)
        s += "[";
    for (int i = 0; i < niveis - 1; ++i)
        s += "]";
    return s + "}";
}

TEST(Manifesto, Recusas) {
    const std::string formato(texto_formato_inesperado);
    const std::string dados(texto_dados_invalidos);
    struct Caso {
        std::string texto;
        std::string erro;
    };
    // The top level must be an object with exactly one lowercase apps member holding an array, or
    // an array holding exactly one array. Entries must be objects or arrays, members may not
    // repeat, and required fields must be present with the right type. tamanho must be a plain
    // integer from 0 to 2^64-1, with no sign, fraction or exponent. Rule failures give the data
    // text: an id with uppercase or over 40 bytes, a bad versao, or an exe with ".." or a drive.
    // An empty erro means the text must be accepted, so depth 127 passes and 128 does not.
    const std::vector<Caso> casos = {
        {"", formato},
        {"{\"apps\":[]} x", formato},
        {"{\"apps\":[]}{}", formato},
        {std::string("{\"apps\":[]}\0x", 13), formato},
        {"\xEF\xBB\xBF{\"apps\":[]}", formato},
        {R"({"apps":[],"apps":[]})", formato},
        {R"({})", formato},
        {R"({"Apps":[]})", formato},
        {R"({"apps":null})", formato},
        {R"({"apps":{}})", formato},
        {R"([])", formato},
        {R"([[],[]])", formato},
        {R"("apps")", formato},
        {R"({"apps":[1]})", formato},
        {R"({"apps":[null]})", formato},
        {aninhado(127), ""},
        {aninhado(128), formato},
        {R"({"apps":[],"x":1e400})", formato},
        {manifesto(entrada("", "url")), formato},
        {manifesto(entrada("", "exe")), formato},
        {manifesto(entrada("", "id")), formato},
        {manifesto(entrada("", "nome")), formato},
        {manifesto(entrada("", "versao")), formato},
        {manifesto(entrada("", "sha256")), formato},
        {manifesto(entrada(R"("nome":"B")")), formato},
        {manifesto(entrada(R"("notas":"")")), formato},
        {manifesto(entrada(R"("tamanho":1.0)", "tamanho")), formato},
        {manifesto(entrada(R"("tamanho":-1)", "tamanho")), formato},
        {manifesto(entrada(R"("tamanho":-0)", "tamanho")), formato},
        {manifesto(entrada(R"("tamanho":1e3)", "tamanho")), formato},
        {manifesto(entrada(R"("tamanho":null)", "tamanho")), formato},
        {manifesto(entrada(R"("tamanho":"1")", "tamanho")), formato},
        {manifesto(entrada(R"("tamanho":18446744073709551616)", "tamanho")), formato},
        {manifesto(entrada(R"("matiz":"1")", "matiz")), formato},
        {manifesto(entrada(R"("matiz":null)", "matiz")), formato},
        {manifesto(entrada(R"("descricao":null)", "descricao")), formato},
        {manifesto(entrada(R"("nome":5)", "nome")), formato},
        {manifesto(R"(["a","A","",0,"1","u","s",0])"), formato},
        {manifesto(R"(["a","A","",0,"1","u","s",0,"e","n","x"])"), formato},
        {manifesto(R"(["a","A","",0,"1","u","s",0,"e",null])"), formato},
        {manifesto(R"(["a",["A"],"",0,"1","u","s",0,"e"])"), formato},
        {manifesto(entrada(R"("nome":{"a":"A"})", "nome")), formato},
        {manifesto(entrada() + "," + entrada(R"("id":"Editor")", "id")), dados},
        {manifesto(entrada(R"("id":"a23456789012345678901234567890123456789012")", "id")), dados},
        {manifesto(entrada(R"("versao":"1..2")", "versao")), dados},
        {manifesto(entrada(R"("versao":"123456789012345678901")", "versao")), dados},
        {manifesto(entrada(R"("exe":"a..b.exe")", "exe")), dados},
        {manifesto(entrada(R"("exe":"C:\\e.exe")", "exe")), dados},
        // The rules come after the whole reading: a fault further on is what the text gets.
        {manifesto(entrada(R"("id":"Editor")", "id")) + " x", formato},
        {"[[" + entrada(R"("id":"Editor")", "id") + "," + entrada("", "url") + "]]", formato},
    };
    for (const auto& c : casos) {
        const auto r = ler_manifesto(c.texto);
        if (c.erro.empty()) {
            EXPECT_TRUE(r) << c.texto;
        } else {
            // falha compares the whole error text, so each case also pins which of the two
            // messages is returned.
            EXPECT_EQ(r, falha(c.erro)) << c.texto;
        }
    }
}

}  // namespace
}  // namespace nuvra
