// The service's own folders under Wine. Wine keeps no owner and no access list on files (it
// reports the one user for all and reads back no protected list), so who owns a folder is
// decided apart from the call here, and what the folder's rights would allow is not tried.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>

#include "plataforma/pasta_servico.h"
#include "testes/apoio/caixa.h"

namespace nuvra::plataforma {
namespace {

TEST(PastaServico, SoUmaPastaPropriaQueNaoELinkEConfiavel) {
    struct Caso {
        PastaVista vista;
        std::optional<std::string> motivo;
    };
    const Caso casos[] = {
        {{.link = false, .pasta = true, .dono_proprio = true}, std::nullopt},
        {{.link = true, .pasta = true, .dono_proprio = true}, "é um link"},
        {{.link = false, .pasta = false, .dono_proprio = true}, "não é uma pasta"},
        {{.link = false, .pasta = true, .dono_proprio = false}, "de outro dono"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(motivo_recusa(c.vista), c.motivo) << c.motivo.value_or("");
}

// What Wine can show: a file where the folder should be is moved aside, and the folder made.
TEST(PastaServico, OQueNaoEPastaVaiParaOLadoEElaEFeita) {
    teste::Caixa pasta;
    const auto nuvra = pasta / L"Nuvra";
    std::ofstream(nuvra) << "de outro";
    auto r = preparar_pasta_servico(nuvra, true);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, std::optional<std::string>("Nuvra não é uma pasta"));
    EXPECT_TRUE(std::filesystem::is_directory(nuvra));
    // Made by the service itself, it is trusted as it is the next time.
    r = preparar_pasta_servico(nuvra, true);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, std::nullopt);
    std::ofstream(nuvra / L"reabrir.json") << R"({"sessao":1})";
    EXPECT_TRUE(arquivo_do_servico(nuvra / L"reabrir.json"));
    EXPECT_FALSE(arquivo_do_servico(nuvra / L"outro.json"));
    EXPECT_FALSE(arquivo_do_servico(nuvra));
}

}  // namespace
}  // namespace nuvra::plataforma
