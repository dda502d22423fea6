#include <gtest/gtest.h>

#include "comum/json_texto.h"
#include "dorvi/src/conta.h"

namespace nuvra::dorvi {
namespace {

TEST(LerContaJson, ObjetoOuListaDeTresTextos) {
    struct Caso {
        const char* json;
        bool aceita;
    };
    const Caso casos[] = {
        {R"({"email":"e","nome":"n","id":"i","extra":[1]})", true},
        {R"(["i","n","e"])", true},
        {R"({"id":"i","nome":"n"})", false},
        {R"({"id":1,"nome":"n","email":"e"})", false},
        {R"({"id":"i","nome":null,"email":"e"})", false},
        {R"(["i","n"])", false},
        {R"(["i","n","e","x"])", false},
        {R"(["i","n",3])", false},
        {R"("i")", false},
        {"null", false},
    };
    for (const auto& c : casos) {
        auto conta = ler_conta_json(nlohmann::json::parse(c.json));
        ASSERT_EQ(conta.has_value(), c.aceita) << c.json;
        if (conta) {
            EXPECT_EQ(conta->id, "i");
            EXPECT_EQ(conta->nome, "n");
            EXPECT_EQ(conta->email, "e");
        } else {
            EXPECT_FALSE(conta.error().empty());
        }
    }
}

TEST(EscreverResultadoEntrada, TipoPrimeiroEContaEmOrdem) {
    ResultadoEntrada resultado{{"u-1", "Zoë \"Z\"", "z@exemplo.com"}};
    EXPECT_EQ(
        texto_json(escrever_resultado_entrada(resultado)),
        R"({"tipo":"pronto","conta":{"id":"u-1","nome":"Zoë \"Z\"","email":"z@exemplo.com"}})");
    EXPECT_EQ(ler_conta_json(nlohmann::json::parse(escrever_conta(resultado.conta).dump()))->nome,
              "Zoë \"Z\"");
}

}  // namespace
}  // namespace nuvra::dorvi
