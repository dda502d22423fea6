#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "comum/configuracao.h"
#include "dorvi/src/servidor.h"
#include "testes/apoio/caixa.h"

namespace nuvra::dorvi {
namespace {

TEST(EnderecoServidor, VariavelOuPadraoSemBarrasNoFim) {
    std::string padrao(config::servidor_padrao);
    while (padrao.ends_with('/'))
        padrao.pop_back();
    const struct {
        std::optional<std::string> variavel;
        std::string esperado;
    } casos[] = {
        {std::nullopt, padrao},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://127.0.0.1:8080///", "http://127.0.0.1:8080"},
        {"", ""},
        {"///", ""},
        {"http://a/b/", "http://a/b"},
        {"http://\xff\xfe/", padrao},  // not UTF-8: the built-in address
    };
    for (const auto& caso : casos) {
        nuvra::teste::Variavel v("NUVRA_DORVI_SERVIDOR", caso.variavel);
        EXPECT_EQ(endereco_servidor(), caso.esperado) << caso.variavel.value_or("(unset)");
    }
}

}  // namespace
}  // namespace nuvra::dorvi
