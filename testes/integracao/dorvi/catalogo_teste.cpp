#include <gtest/gtest.h>

#include <sodium.h>

#include <string>

#include "apoio_integracao.h"
#include "app_falso.h"
#include "comum/catalogo.h"
#include "dorvi/src/catalogo_servidor.h"
#include "testes/apoio/caixa.h"

namespace nuvra::dorvi {
namespace {

using nuvra::teste::gravar_arquivo;
using nuvra::teste::Variavel;
using teste::chamar;
using teste::entrada;
using teste::manifesto;

// Members are initialised in declaration order. `servidor` needs `pasta`, `endereco` needs
// `servidor`, and `app` comes last, after every environment entry is in place.
class Catalogo : public ::testing::Test {
  protected:
    nuvra::teste::Caixa pasta;
    teste::ServidorDev servidor{pasta / "site"};
    Variavel endereco{"NUVRA_DORVI_SERVIDOR", servidor.endereco() + "/"};
    Variavel xdg{"XDG_DATA_HOME", (pasta / "dados").string()};
    Variavel local{"NUVRA_APPS_LOCAL", "1"};
    std::filesystem::path apps = pasta / "dados" / "Nuvra" / "apps";
    teste::AppFalso app;
};

TEST_F(Catalogo, FrescoDepoisGuardadoComInstaladoLidoDeNovo) {
    const auto texto =
        manifesto({entrada("app", "1.10", "ab", "a.zip"), entrada("outro", "2.0", "cd", "b.zip")});
    servidor.ajustar_catalogo({{"manifesto", texto}});
    // Installed "1.9" against catalogue "1.10" must give `atualizar` true. That holds only if
    // versions are compared by parts (10 > 9), since as plain strings "1.10" sorts before "1.9".
    gravar_arquivo(apps / "app" / "atual.json", R"({"versao":"1.9","exe":"iniciar.sh"})");

    auto itens = nlohmann::json::parse(chamar(app, "catalogo").value());
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_EQ(itens[0]["id"], "app");
    EXPECT_EQ(itens[0]["url"], servidor.endereco() + "/pacotes/a.zip");
    EXPECT_EQ(itens[0]["instalado"]["versao"], "1.9");
    EXPECT_EQ(itens[0]["atualizar"], true);
    EXPECT_EQ(itens[1]["instalado"], nullptr);
    const auto guardado = app.estado().manifesto();
    ASSERT_TRUE(guardado);
    EXPECT_EQ(guardado->manifesto.find("{servidor}"), std::string::npos);
    EXPECT_NE(guardado->manifesto.find(servidor.endereco()), std::string::npos);

    // Server gone: the same list, with what is installed now.
    servidor.parar();
    // Now "1.10" equals the catalogue, so `atualizar` is false, and "outro" at 1.0 is behind 2.0.
    gravar_arquivo(apps / "app" / "atual.json", R"({"versao":"1.10","exe":"iniciar.sh"})");
    gravar_arquivo(apps / "outro" / "atual.json", R"({"versao":"1.0","exe":"x"})");
    itens = nlohmann::json::parse(chamar(app, "catalogo").value());
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_EQ(itens[0]["atualizar"], false);
    EXPECT_EQ(itens[1]["instalado"]["versao"], "1.0");
    EXPECT_EQ(itens[1]["atualizar"], true);
    EXPECT_EQ(app.estado().manifesto()->manifesto, guardado->manifesto);
}

// A seed other than the development one, unpadded base64url.
std::string outra_semente() {
    // Bytes 7 to 38. The 43 unpadded base64url characters and the terminating NUL fit in 64.
    unsigned char semente[32];
    for (unsigned i = 0; i < sizeof semente; ++i)
        semente[i] = static_cast<unsigned char>(i + 7);
    char texto[64];
    sodium_bin2base64(texto, sizeof texto, semente, sizeof semente,
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return texto;
}

TEST_F(Catalogo, CorposRuinsDaoOTextoCertoEMantemOCatalogoAnterior) {
    const auto bom = manifesto({entrada("app", "1.0", "ab", "a.zip")});
    servidor.ajustar_catalogo({{"manifesto", bom}});
    ASSERT_TRUE(chamar(app, "catalogo"));
    const auto anterior = app.estado().manifesto();

    const std::string sem_assinatura(texto_sem_assinatura);
    const struct {
        nlohmann::json ajuste;
        std::string esperado;  // the start of the text
    } casos[] = {
        {{{"corpo", "isto não é json"}}, "Failed to read JSON: "},
        {{{"corpo", "\xEF\xBB\xBF{}"}}, "Failed to read JSON: "},
        {{{"corpo", std::string(128, '[') + std::string(128, ']')}}, "Failed to read JSON: "},
        {{{"corpo", nlohmann::json{{"manifesto", bom}}.dump()}}, sem_assinatura},
        {{{"corpo", nlohmann::json{{"manifesto", bom}, {"assinatura", 5}}.dump()}}, sem_assinatura},
        {{{"corpo", "[1]"}}, sem_assinatura},
        {{{"corpo", "\"texto\""}}, sem_assinatura},
        {{{"manifesto", bom}, {"chave", outra_semente()}}, sem_assinatura},
        {{{"manifesto", bom}, {"prefixo", "nuvra-dorvi-v2"}}, sem_assinatura},
        {{{"manifesto", R"({"apps":null})"}}, std::string(texto_formato_inesperado)},
        {{{"manifesto", manifesto({entrada("app", "1.0", "ab", "a.zip"),
                                   entrada("App", "1.0", "ab", "a.zip")})}},
         std::string(texto_dados_invalidos)},
        {{{"status", 500}}, std::string(texto_sem_conexao)},
        {{{"status", 404}}, std::string(texto_sem_conexao)},
        // The status decides even when the body then breaks off.
        {{{"status", 500}, {"cortar", 0}}, std::string(texto_sem_conexao)},
        {{{"redirecionar", true}}, std::string(texto_sem_conexao)},
        // A well-signed envelope padded past the bound is not read on.
        {{{"manifesto", bom}, {"espacos", maior_catalogo}}, "Failed to read JSON: "},
    };
    // `buscar_catalogo` exposes the raw error; the command is then called to show that it still
    // succeeds from the stored copy.
    for (const auto& caso : casos) {
        servidor.ajustar_catalogo(caso.ajuste);
        auto r = buscar_catalogo();
        ASSERT_FALSE(r) << caso.ajuste.dump();
        EXPECT_TRUE(r.error().starts_with(caso.esperado)) << r.error();
        // Every other error text must match exactly, with nothing appended.
        if (caso.esperado != "Failed to read JSON: ") {
            EXPECT_EQ(r.error(), caso.esperado);
        }
        // The command falls back on the stored list, which stays as it was.
        EXPECT_TRUE(chamar(app, "catalogo")) << caso.ajuste.dump();
        EXPECT_EQ(app.estado().manifesto()->manifesto, anterior->manifesto);
        EXPECT_EQ(app.estado().catalogo()->size(), 1u);
    }
}

// Together with the 128-level case above, this places the nesting limit exactly between 127 and
// 128.
TEST_F(Catalogo, ProfundidadeAte127Aceita) {
    // 127 levels of nesting are read; the envelope then lacks its members.
    servidor.ajustar_catalogo({{"corpo", std::string(127, '[') + std::string(127, ']')}});
    EXPECT_EQ(buscar_catalogo().error(), texto_sem_assinatura);
}

TEST_F(Catalogo, ServidorInalcancavel) {
    // The fixture's app has no stored catalogue yet, so there is nothing to fall back on and the
    // command fails.
    servidor.parar();
    EXPECT_EQ(chamar(app, "catalogo"), falha(std::string(texto_sem_conexao)));
}

}  // namespace
}  // namespace nuvra::dorvi
