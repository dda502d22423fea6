#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "comum/json_estrito.h"
#include "testes/unidade/comum/falhas_json.h"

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

    for (const auto& f : teste::falhas_json()) {
        const auto r = ler_json_estrito(f.texto, 2);
        ASSERT_FALSE(r) << f.texto;
        EXPECT_TRUE(r.error().ends_with(f.fim)) << r.error();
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
