#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "comum/json_estrito.h"

namespace nuvra {
namespace {

using Numero = ValorJson::Numero;

TEST(JsonEstrito, FormaDosNumeros) {
    struct Caso {
        std::string texto;
        Numero forma;
    };
    const std::vector<Caso> casos = {
        {"0", Numero::sem_sinal},
        {"-0", Numero::com_sinal},
        {"18446744073709551615", Numero::sem_sinal},
        {"18446744073709551616", Numero::fracao},
        {"-9223372036854775808", Numero::com_sinal},
        {"-9223372036854775809", Numero::fracao},
        {"1.0", Numero::fracao},
        {"1e2", Numero::fracao},
        {"-2.5E-3", Numero::fracao},
    };
    for (const auto& c : casos) {
        // Inside an array too, where the reader sees the character after the number.
        for (const std::string& envolto : {c.texto, "[" + c.texto + "]", "[" + c.texto + ",1]"}) {
            const auto v = ler_json_estrito(envolto, 127);
            ASSERT_TRUE(v) << envolto << ": " << v.error();
            const ValorJson& n = v->tipo == ValorJson::Tipo::lista ? v->itens[0] : *v;
            EXPECT_EQ(n.tipo, ValorJson::Tipo::numero) << envolto;
            EXPECT_EQ(n.numero, c.forma) << envolto;
            EXPECT_EQ(n.texto, c.texto) << envolto;
        }
    }
    EXPECT_EQ(ler_json_estrito("18446744073709551615", 1)->sem_sinal, UINT64_MAX);
    EXPECT_EQ(ler_json_estrito("-9223372036854775808", 1)->com_sinal, INT64_MIN);
}

TEST(JsonEstrito, MembrosRepetidosEmOrdem) {
    const auto v = ler_json_estrito(R"({"a":1,"b":{"c":null},"a":"dois","o\u0070":true})", 127);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->membros.size(), 4u);
    EXPECT_EQ(v->membros[0].first, "a");
    EXPECT_EQ(v->membros[0].second.sem_sinal, 1u);
    EXPECT_EQ(v->membros[1].second.membros[0].second.tipo, ValorJson::Tipo::nulo);
    EXPECT_EQ(v->membros[2].first, "a");
    EXPECT_EQ(v->membros[2].second.texto, "dois");
    EXPECT_EQ(v->membros[3].first, "op");
    EXPECT_TRUE(v->membros[3].second.booleano);
}

std::string aninhado(int niveis) {
    std::string s;
    for (int i = 0; i < niveis; ++i)
        s += i % 2 ? "{\"k\":" : "[";
    for (int i = niveis - 1; i >= 0; --i)
        s += i % 2 ? "}" : "]";
    return s;
}

TEST(JsonEstrito, Profundidade) {
    EXPECT_TRUE(ler_json_estrito(aninhado(127), 127));
    EXPECT_FALSE(ler_json_estrito(aninhado(128), 127));
    EXPECT_FALSE(ler_json_estrito("{\"a\":" + aninhado(127) + "}", 127));
    EXPECT_TRUE(ler_json_estrito("[[1],[[2]],{}]", 3));
    EXPECT_FALSE(ler_json_estrito("[[1],[[2]],{\"a\":{\"b\":[]}}]", 3));
}

TEST(JsonEstrito, Recusas) {
    const std::vector<std::string> casos = {
        "",
        " ",
        "\xEF\xBB\xBF{}",
        "{} x",
        "{}{}",
        "1 2",
        "1e400",
        "-1e400",
        std::string(400, '9'),
        "[1,]",
        "{\"a\":1,}",
        "// x\n1",
        "'a'",
        "NaN",
        "01",
        "\"\xFF\"",
        "\"\\ud800\"",
        "\"a\nb\"",
        "\v1",
        std::string("{}\0", 3),
        std::string("{} \0 x", 6),
        std::string("\0", 1),
    };
    for (const auto& c : casos)
        EXPECT_FALSE(ler_json_estrito(c, 127)) << testing::PrintToString(c);
    EXPECT_TRUE(ler_json_estrito(" \t\r\n{\"a\":[1,\"x\"]}\r\n ", 127));
}

TEST(JsonEstrito, PosicoesDosValoresEDasFalhas) {
    const std::string texto = "{\n  \"a\": [1, \"x,:\"],\n  \"b\": -0,\n\t\"c\":{}\n}";
    const auto v = ler_json_estrito(texto, 127);
    ASSERT_TRUE(v) << v.error();
    using Posicao = std::pair<std::size_t, std::size_t>;
    const auto pos = [](const ValorJson& x) { return Posicao(x.linha, x.coluna); };
    EXPECT_EQ(pos(*v), Posicao(1, 1));
    EXPECT_EQ(pos(v->membros[0].second), Posicao(2, 8));
    EXPECT_EQ(pos(v->membros[0].second.itens[0]), Posicao(2, 9));
    EXPECT_EQ(pos(v->membros[0].second.itens[1]), Posicao(2, 12));
    EXPECT_EQ(pos(v->membros[1].second), Posicao(3, 8));
    EXPECT_EQ(pos(v->membros[2].second), Posicao(4, 6));

    // Faulty texts and where the fault is placed (depth bound 2).
    const std::vector<std::pair<std::string, std::string>> falhas = {
        {"{\n  \"a\": tru\n}", " at line 2, column 8"},
        {"[1,]", " at line 1, column 4"},
        {"{} x", " at line 1, column 4"},
        {"", " at line 1, column 1"},
        {"[1,\n 2,\n 1e999]", " at line 3, column 2"},
        {"\xEF\xBB\xBF[]", " at line 1, column 1"},
        {"[\n[[]]]", " at line 2, column 2"},
        {std::string("[]\n \0x", 6), " at line 2, column 2"},
    };
    for (const auto& [falho, fim] : falhas) {
        const auto r = ler_json_estrito(falho, 2);
        ASSERT_FALSE(r) << falho;
        EXPECT_TRUE(r.error().ends_with(fim)) << r.error();
    }
}

// What a reader of its own sees: every value, name and end in the text's order, strings with
// their escapes resolved and numbers with their text; a refusal ends the reading there, with no
// text of the reading's, even when a fault or a NUL byte follows.
class Registro final : public EventosJson {
  public:
    explicit Registro(std::size_t recusar_em = 0) : recusar_em_(recusar_em) {}
    std::vector<std::string> vistos;

    bool valor(ValorLido& v) override {
        static constexpr const char* tipos[] = {"nulo", "bool", "num", "texto", "[", "{"};
        std::string visto = tipos[static_cast<int>(v.tipo)];
        if (v.texto) visto += " " + *v.texto;
        if (v.tipo == ValorJson::Tipo::booleano) visto += v.booleano ? " true" : " false";
        return anotar(visto + " @" + std::to_string(v.inicio));
    }
    bool nome(std::string& nome) override { return anotar("nome " + nome); }
    bool fim() override { return anotar("fim"); }

  private:
    bool anotar(std::string visto) {
        vistos.push_back(std::move(visto));
        return vistos.size() != recusar_em_;
    }
    std::size_t recusar_em_;
};

TEST(JsonEstrito, Eventos) {
    const std::string json = R"( {"a\u0062": [1, -0, 2.50, "x\n"], "c": {"d": null}, "e": true})";
    Registro todos;
    ASSERT_TRUE(ler_json_estrito(json, 3, todos));
    const std::vector<std::string> esperados = {
        "{ @1",          "nome ab", "[ @13",         "num 1 @14", "num -0 @17", "num 2.50 @21",
        "texto x\n @27", "fim",     "nome c",        "{ @40",     "nome d",     "nulo @46",
        "fim",           "nome e",  "bool true @58", "fim"};
    EXPECT_EQ(todos.vistos, esperados);

    for (const std::string& depois : {std::string(" x"), std::string("\0", 1), std::string()}) {
        Registro recusa(3);
        const auto r = ler_json_estrito(json + depois, 3, recusa);
        EXPECT_EQ(r, falha("")) << depois;
        EXPECT_EQ(recusa.vistos.size(), 3u);
    }
}

#ifndef _WIN32
// The desktop shell runs with the user's locale; a decimal comma there must not leak into the
// number text (a hue "210.5" read as "210,5" made the whole catalogue unreadable).
TEST(JsonEstrito, TextoDoNumeroIndependeDoLocale) {
    const auto pasta = std::filesystem::temp_directory_path() / "nuvra-locale-teste";
    std::filesystem::create_directories(pasta);
    const std::string gerar =
        "localedef -i pt_BR -f UTF-8 " + (pasta / "pt_BR.UTF-8").string() + " >/dev/null 2>&1";
    setenv("LOCPATH", pasta.c_str(), 1);
    if (std::system(gerar.c_str()) != 0 || !std::setlocale(LC_NUMERIC, "pt_BR.UTF-8")) {
        unsetenv("LOCPATH");
        GTEST_SKIP() << "no pt_BR locale can be made here";
    }
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    const auto v = ler_json_estrito("[210.5,-2.5E-3]", 127);
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
    std::filesystem::remove_all(pasta);
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(v->itens[0].texto, "210.5");
    EXPECT_EQ(v->itens[0].real, 210.5);
    EXPECT_EQ(v->itens[1].texto, "-2.5E-3");
}
#endif

}  // namespace
}  // namespace nuvra
