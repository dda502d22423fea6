#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "servico/src/reabrir.h"

namespace nuvra::servico {
namespace {

struct Caso {
    std::string_view nome, texto;
    std::optional<std::uint32_t> sessao;
};

class Reabertura : public testing::TestWithParam<Caso> {};

TEST_P(Reabertura, SoUmNumeroInteiroNaoNegativoNomeiaASessao) {
    EXPECT_EQ(ler_reabertura(GetParam().texto), GetParam().sessao) << GetParam().texto;
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, Reabertura,
    testing::Values(Caso{"Um", R"({"sessao":1})", 1},
                    Caso{"ComEspacos", " \n{\"sessao\" : 1000}\r\n", 1000},
                    Caso{"AlemDe32Bits", R"({"sessao":4294967297})", 1},
                    Caso{"Repetida", R"({"sessao":1,"sessao":2})", 2},
                    Caso{"ComOutroCampo", R"({"outro":"x","sessao":0})", 0},
                    // Refused: not whole, negative, a string, exponent, beyond 64 bits.
                    Caso{"Fracao", R"({"sessao":1.0})", std::nullopt},
                    Caso{"Negativo", R"({"sessao":-1})", std::nullopt},
                    Caso{"Texto", R"({"sessao":"1"})", std::nullopt},
                    Caso{"MenosZero", R"({"sessao":-0})", std::nullopt},
                    Caso{"Expoente", R"({"sessao":1e0})", std::nullopt},
                    Caso{"AlemDe64Bits", R"({"sessao":18446744073709551616})", std::nullopt},
                    Caso{"Nulo", R"({"sessao":null})", std::nullopt},
                    Caso{"SemSessao", R"({})", std::nullopt}, Caso{"Lista", R"([1])", std::nullopt},
                    Caso{"LixoDepois", R"({"sessao":1}x)", std::nullopt},
                    Caso{"Vazio", "", std::nullopt},
                    Caso{"ComBom", "\xEF\xBB\xBF{\"sessao\":1}", std::nullopt}),
    [](const auto& caso) { return std::string(caso.param.nome); });

TEST(Reabertura, OTextoGravadoELidoDeVolta) {
    EXPECT_EQ(texto_reabertura(1000), R"({"sessao":1000})");
    EXPECT_EQ(ler_reabertura(texto_reabertura(4294967295u)), 4294967295u);
}

}  // namespace
}  // namespace nuvra::servico
