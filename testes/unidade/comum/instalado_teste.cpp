#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "comum/instalado.h"

namespace nuvra {
namespace {

namespace fs = std::filesystem;

TEST(Instalado, SeisLinhasByteAByteELidasDeVolta) {
    struct Caso {
        Instalado registro;
        std::string texto;
    };
    const std::vector<Caso> casos = {
        {{"1.0", "bin\\app.exe", std::nullopt, false},
         "{\n  \"versao\": \"1.0\",\n  \"exe\": \"bin\\\\app.exe\",\n  \"anterior\": null,\n"
         "  \"fixada\": false\n}"},
        {{"2.0-RC1", "dir/\"x\"\t\x01\x7f é.exe", "1.9", true},
         "{\n  \"versao\": \"2.0-RC1\",\n  \"exe\": \"dir/\\\"x\\\"\\t\\u0001\x7f é.exe\",\n"
         "  \"anterior\": \"1.9\",\n  \"fixada\": true\n}"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(texto_atual_json(c.registro), c.texto);
        EXPECT_EQ(instalado_de_texto(c.texto), c.registro);
    }
}

TEST(Instalado, FormasAceitas) {
    const Instalado base{"1.0", "a.exe", std::nullopt, false};
    const Instalado completo{"1.0", "a.exe", "0.9", true};
    struct Caso {
        std::string texto;
        Instalado esperado;
    };
    const std::vector<Caso> casos = {
        {R"({"versao":"1.0","exe":"a.exe"})", base},
        {" \r\n\t{\"exe\":\"a.exe\",\"versao\":\"1.0\"}\n\n", base},
        {R"({"versao":"1.0","exe":"a.exe","anterior":null,"fixada":false})", base},
        {R"({"versao":"1.0","exe":"a.exe","anterior":"0.9","fixada":true})", completo},
        {R"({"versao":"1.0","outra":{"versao":1},"outra":[],"exe":"a.exe"})", base},
        {R"(["1.0","a.exe"])", base},
        {R"(["1.0","a.exe",null])", base},
        {R"(["1.0","a.exe","0.9",true])", completo},
    };
    for (const auto& c : casos) {
        const auto r = instalado_de_texto(c.texto);
        ASSERT_TRUE(r) << c.texto << ": " << r.error();
        EXPECT_EQ(*r, c.esperado) << c.texto;
    }
}

TEST(Instalado, FalhasDizemOQueEOnde) {
    struct Caso {
        std::string texto;
        std::string erro;  // the whole text, or its end when it comes from the JSON reader
    };
    const std::vector<Caso> casos = {
        {"{\"exe\":\"a\"}", "missing field `versao` at line 1, column 1"},
        {"\n  {\"versao\":\"1\"}", "missing field `exe` at line 2, column 3"},
        {"{\"versao\":\"1\",\"exe\":\"a\",\n\"versao\":\"2\"}",
         "duplicate field `versao` at line 2, column 10"},
        {"{\"versao\":\"1\",\"exe\":\"a\",\"fixada\":true,\"fixada\":true}",
         "duplicate field `fixada` at line 1, column 48"},
        {"{\"versao\":1,\"exe\":\"a\"}",
         "invalid type: number, expected a string for `versao` at line 1, column 11"},
        {"{\"versao\":\"1\",\"exe\":null}",
         "invalid type: null, expected a string for `exe` at line 1, column 21"},
        {"{\"versao\":\"1\",\"exe\":\"a\",\"anterior\":false}",
         "invalid type: boolean, expected a string or null for `anterior` at line 1, column 36"},
        {"{\"versao\":\"1\",\"exe\":\"a\",\"fixada\":null}",
         "invalid type: null, expected a boolean for `fixada` at line 1, column 34"},
        {"[\"1\"]", "invalid length 1, expected 2 to 4 values at line 1, column 1"},
        {"[\"1\",\"a\",null,false,1]",
         "invalid length 5, expected 2 to 4 values at line 1, column 1"},
        {"\"1.0\"", "invalid type: string, expected an object or an array at line 1, column 1"},
        {"{\"versao\":\"1\",\"exe\":\"a\"} x", " at line 1, column 26"},
        {"\xEF\xBB\xBF{\"versao\":\"1\",\"exe\":\"a\"}", " at line 1, column 1"},
        {"", " at line 1, column 1"},
        {std::string("{\"versao\":\"1\",\"exe\":\"a\"}\0x", 26), " at line 1, column 25"},
    };
    for (const auto& c : casos) {
        const auto r = instalado_de_texto(c.texto);
        ASSERT_FALSE(r) << c.texto;
        EXPECT_TRUE(r.error().ends_with(c.erro)) << c.texto << "\n  got: " << r.error();
    }
}

TEST(Instalado, DeValorJaLido) {
    using nlohmann::json;
    EXPECT_EQ(instalado_de_valor(json{{"versao", "1.0"}, {"exe", "a"}, {"x", {1, 2}}}),
              (Instalado{"1.0", "a", std::nullopt, false}));
    EXPECT_EQ(instalado_de_valor(json{"1.0", "a", "0.9", true}),
              (Instalado{"1.0", "a", "0.9", true}));

    struct Caso {
        json valor;
        std::string erro;
    };
    const std::vector<Caso> casos = {
        {json(), "invalid type: null, expected an object or an array"},
        {json("1.0"), "invalid type: string, expected an object or an array"},
        {json(true), "invalid type: boolean, expected an object or an array"},
        {json{{"versao", "1.0"}}, "missing field `exe`"},
        {json{{"versao", "1.0"}, {"exe", "a"}, {"fixada", 1}},
         "invalid type: number, expected a boolean for `fixada`"},
        {json::array({"1.0"}), "invalid length 1, expected 2 to 4 values"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(instalado_de_valor(c.valor), falha(c.erro)) << c.valor.dump();
}

TEST(Instalado, FormasJsonParaPipeEPagina) {
    const Instalado r{"1.0", "a\\b.exe", std::nullopt, false};
    EXPECT_EQ(instalado_para_valor(r).dump(),
              R"({"anterior":null,"exe":"a\\b.exe","fixada":false,"versao":"1.0"})");
    EXPECT_EQ(escrever_instalado(r).dump(),
              R"({"versao":"1.0","exe":"a\\b.exe","anterior":null,"fixada":false})");
    EXPECT_EQ(escrever_instalado({"2", "e", "1", true}).dump(),
              R"({"versao":"2","exe":"e","anterior":"1","fixada":true})");
}

TEST(Instalado, ExeViraCaminhoComAsDuasBarras) {
    const std::vector<std::pair<std::string, fs::path>> casos = {
        {"app", "app"},
        {"bin\\app.exe", fs::path("bin") / "app.exe"},
        {"a/b\\c", fs::path("a") / "b" / "c"},
        {"", ""},
    };
    for (const auto& [exe, caminho] : casos)
        EXPECT_EQ(caminho_exe(exe), caminho) << exe;
}

}  // namespace
}  // namespace nuvra
