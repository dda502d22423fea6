#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "comum/configuracao.h"
#include "comum/json_estrito.h"
#include "dorvi/src/catalogo_servidor.h"
#include "ferramentas/chaves-dev/assinar.h"

namespace nuvra::dorvi {
namespace {

std::string assinar(std::string_view manifesto) {
    std::ifstream f(NUVRA_RAIZ "/ferramentas/chaves-dev/catalogo.chave", std::ios::binary);
    const std::string semente(std::istreambuf_iterator<char>(f), {});
    return *dev::assinar_catalogo(semente, config::prefixo_catalogo, manifesto);
}

// Escapes of every kind in the signed text, so that it only verifies when resolved exactly.
const std::string manifesto =
    "{\"apps\": [[\"editor\", \"Ed\\u00e9 \\\"um\\\"\\n\", \"a/b\\\\c\", 0, \"1.0\", "
    "\"https://x/e.zip\", \"ab\", 1, \"bin/e\", \"\xF0\x9F\x98\x80\"]]}\n";

TEST(Envelope, LidoComOsMembrosComoChegaram) {
    const std::string assinatura = "  " + assinar(manifesto) + "\n";
    const std::string corpos[] = {
        nlohmann::json{{"manifesto", manifesto}, {"assinatura", assinatura}}.dump(),
        // The last of a repeated member counts; other members are skipped whatever they hold.
        R"({"outro": {"a": [1, {"b": null}]}, "manifesto": "x", "assinatura": 1, "manifesto": )" +
            nlohmann::json(manifesto).dump() + R"(, "assinatura": )" +
            nlohmann::json(assinatura).dump() + "}",
        // Every character outside ASCII escaped in the envelope itself.
        " \n{\"assinatura\": " + nlohmann::json(assinatura).dump() +
            ", \"manifesto\": " + nlohmann::json(manifesto).dump(-1, ' ', true) + "}\r\n",
    };
    for (const auto& corpo : corpos) {
        const auto r = ler_envelope(corpo);
        ASSERT_TRUE(r) << r.error() << "\n" << corpo;
        EXPECT_EQ(r->manifesto, manifesto);
        EXPECT_EQ(r->assinatura, assinatura);
        ASSERT_EQ(r->apps.size(), 1u);
        EXPECT_EQ(r->apps[0].nome, "Ed\xC3\xA9 \"um\"\n");
    }
}

TEST(Envelope, MembrosInutilizaveisNaoTemAssinatura) {
    const auto m = nlohmann::json(manifesto).dump();
    const auto a = nlohmann::json(assinar(manifesto)).dump();
    const std::string corpos[] = {
        "{\"manifesto\": " + m + "}",
        "{\"manifesto\": " + m + ", \"assinatura\": " + a + ", \"manifesto\": null}",
        "{\"manifesto\": " + m + ", \"assinatura\": " + a + ", \"assinatura\": [" + a + "]}",
        "{\"Manifesto\": " + m + ", \"assinatura\": " + a + "}",
        "[" + m + ", " + a + "]",
        m,
        "{}",
    };
    for (const auto& corpo : corpos)
        EXPECT_EQ(ler_envelope(corpo), falha(std::string(texto_sem_assinatura))) << corpo;
}

// A body that is not one well-formed value keeps the whole text of the strict reading, the one
// every reader of JSON gives.
TEST(Envelope, FalhasComOTextoDaLeituraEstrita) {
    const auto m = nlohmann::json(manifesto).dump();
    const std::string corpos[] = {
        "isto não é json",
        "\xEF\xBB\xBF{}",
        std::string(128, '[') + std::string(128, ']'),
        "{\"manifesto\": " + m + "} x",
        "{\"manifesto\": " + m,
        "{\"manifesto\": " + m.substr(0, 40),
        "{\"manifesto\": \"a\\x\"}",
        "{\"manifesto\": \"\xC3\"}",
        "{\"manifesto\": 1e400}",
        "{\"manifesto\": \"a\", \"x\": [1,]}",
        std::string("{\"manifesto\": \"a\"}\0", 19),
        std::string("{\"manifesto\": \"a\0\"}", 19),
        "",
    };
    for (const auto& corpo : corpos) {
        const auto arvore = ler_json_estrito(corpo, 127);
        ASSERT_FALSE(arvore) << corpo;
        EXPECT_EQ(ler_envelope(corpo), falha("Failed to read JSON: " + arvore.error())) << corpo;
    }
}

}  // namespace
}  // namespace nuvra::dorvi
