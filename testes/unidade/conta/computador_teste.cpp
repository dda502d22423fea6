#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dorvi/src/conta.h"
#include "plataforma/maquina.h"
#include "testes/apoio/caixa.h"

namespace nuvra::dorvi {
namespace {

TEST(NomeDoComputador, VariavelValidaSenaoONomeDoHost) {
    const std::string host = plataforma::nome_do_host().value_or("Computador");
    struct Caso {
        std::optional<std::string> variavel;
        std::string esperado;
    };
    const Caso casos[] = {
        {"PC-Sala", "PC-Sala"},
        {"Máquina da Zoë", "Máquina da Zoë"},
        {"", ""},  // present, so used as it is
        {"PC\xff", host},
        {std::nullopt, host},
    };
    for (const auto& c : casos) {
        nuvra::teste::Variavel variavel("COMPUTERNAME", c.variavel);
        EXPECT_EQ(nome_do_computador(), c.esperado) << c.variavel.value_or("(ausente)");
    }
}

}  // namespace
}  // namespace nuvra::dorvi
