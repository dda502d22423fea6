#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "dorvi/src/item_catalogo.h"

namespace nuvra::dorvi {
namespace {

TEST(Matiz, DecimalMaisCurtoQueVoltaAoMesmoFloat) {
    const struct {
        float valor;
        const char* esperado;
    } casos[] = {
        {165.0f, "165.0"},
        {0.0f, "0.0"},
        {-20.5f, "-20.5"},
        {0.1f, "0.1"},
        {1.0f / 3.0f, "0.33333334"},
        {16777216.0f, "16777216.0"},
        {359.99f, "359.99"},
        {std::numeric_limits<float>::infinity(), "null"},
        {-std::numeric_limits<float>::infinity(), "null"},
        {std::numeric_limits<float>::quiet_NaN(), "null"},
    };
    for (const auto& caso : casos) {
        const auto texto = matiz_json(caso.valor).dump();
        EXPECT_EQ(texto, caso.esperado);
        if (std::isfinite(caso.valor)) {
            EXPECT_EQ(std::stof(texto), caso.valor) << texto;
        }
    }
}

TEST(ItemCatalogo, ChavesEmOrdemEAtualizarSoComVersaoMaisNova) {
    const AppCatalogo app{"app", "App", "Desc",  200.0f, "1.10", "http://x/a.zip",
                          "AB",  42,    "a.exe", "n"};
    const struct {
        std::optional<Instalado> instalado;
        const char* instalado_json;
        bool atualizar;
    } casos[] = {
        {std::nullopt, "null", false},
        {Instalado{"1.10", "a.exe", std::nullopt, false},
         R"({"versao":"1.10","exe":"a.exe","anterior":null,"fixada":false})", false},
        {Instalado{"1.9", "a.exe", "1.8", true},
         R"({"versao":"1.9","exe":"a.exe","anterior":"1.8","fixada":true})", true},
        {Instalado{"1.11", "a.exe", std::nullopt, false},
         R"({"versao":"1.11","exe":"a.exe","anterior":null,"fixada":false})", false},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(item_catalogo(app, caso.instalado).dump(),
                  std::string(R"({"id":"app","nome":"App","descricao":"Desc","matiz":200.0,)"
                              R"("versao":"1.10","url":"http://x/a.zip","sha256":"AB",)"
                              R"("tamanho":42,"exe":"a.exe","notas":"n","instalado":)") +
                      caso.instalado_json +
                      ",\"atualizar\":" + (caso.atualizar ? "true" : "false") + "}");
    }
}

}  // namespace
}  // namespace nuvra::dorvi
