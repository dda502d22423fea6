#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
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

class GravarInstalado : public testing::Test {
  protected:
    void SetUp() override {
        pasta = fs::temp_directory_path() /
                ("nuvra-instalado-" + std::to_string(std::random_device()()));
        fs::remove_all(pasta);
        fs::create_directories(pasta);
    }
    void TearDown() override { fs::remove_all(pasta); }

    static std::string ler(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    fs::path pasta;
};

TEST_F(GravarInstalado, SubstituiOAnteriorSemDeixarTemporario) {
    const Instalado primeiro{"1.0", "a\\b.exe", std::nullopt, false};
    const Instalado segundo{"1.0", "a\\b.exe", "1.1", true};
    {
        std::ofstream(pasta / "atual.json")
            << "um texto antigo bem mais longo que o novo registro, "
               "que não pode sobrar no fim do arquivo .............";
    }
    ASSERT_TRUE(gravar_instalado(pasta, primeiro));
    ASSERT_TRUE(gravar_instalado(pasta, segundo));
    EXPECT_EQ(ler(pasta / "atual.json"), texto_atual_json(segundo));
    EXPECT_EQ(instalado_de_texto(ler(pasta / "atual.json")), segundo);
    EXPECT_FALSE(fs::exists(pasta / "atual.json.tmp"));
}

TEST_F(GravarInstalado, FalhasComOTextoDoSistema) {
    const Instalado r{"1.0", "a.exe", std::nullopt, false};
    EXPECT_EQ(
        gravar_instalado(pasta / "nao-existe", r),
        falha(texto_erro_sistema(std::make_error_code(std::errc::no_such_file_or_directory))));

    // atual.json is a folder: the move fails, and the record stays in atual.json.tmp.
    fs::create_directory(pasta / "atual.json");
    fs::create_directory(pasta / "atual.json" / "dentro");
    const auto resultado = gravar_instalado(pasta, r);
    ASSERT_FALSE(resultado);
    EXPECT_TRUE(resultado.error().ends_with(" (os error " + std::to_string(EISDIR) + ")") ||
                resultado.error().ends_with(" (os error " + std::to_string(ENOTEMPTY) + ")"))
        << resultado.error();
    EXPECT_EQ(ler(pasta / "atual.json.tmp"), texto_atual_json(r));
}

}  // namespace
}  // namespace nuvra
