#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "dorvi/src/autoatualizar_manifesto.h"
#include "dorvi/src/autoatualizar_versao.h"
#include "plataforma/processo.h"

namespace nuvra::dorvi {
namespace {

constexpr std::string_view atual = "0.2.1";

#ifdef _WIN32
constexpr std::string_view chave_setup = "windows-x86_64-nsis", chave_generica = "windows-x86_64",
                           chave_de_outro_sistema = "linux-x86_64";
constexpr std::string_view nenhuma_plataforma =
    "None of the fallback platforms `[\"windows-x86_64-nsis\", \"windows-x86_64\"]` were found "
    "in the response `platforms` object";
#else
constexpr std::string_view chave_setup = "linux-x86_64-setup", chave_generica = "linux-x86_64",
                           chave_de_outro_sistema = "windows-x86_64";
constexpr std::string_view nenhuma_plataforma =
    "None of the fallback platforms `[\"linux-x86_64-setup\", \"linux-x86_64\"]` were found in "
    "the response `platforms` object";
#endif

// The manifest with {setup}, {generica} and {outra} replaced by this build's keys and one of
// the other system's.
std::string com_chaves(std::string_view modelo) {
    std::string texto(modelo);
    for (const auto& [marca, chave] :
         {std::pair{std::string_view("{setup}"), chave_setup},
          std::pair{std::string_view("{generica}"), chave_generica},
          std::pair{std::string_view("{outra}"), chave_de_outro_sistema}}) {
        for (auto i = texto.find(marca); i != std::string::npos; i = texto.find(marca))
            texto.replace(i, marca.size(), chave);
    }
    return texto;
}

std::string manifesto_com_versao(std::string_view versao) {
    return com_chaves(R"({"version":")" + std::string(versao) +
                      R"(","platforms":{"{generica}":{"url":"https://h/s","signature":"A"}}})");
}

struct CasoVersao {
    std::string_view anunciada;
    bool atualiza;
};

class VersaoAnunciada : public testing::TestWithParam<CasoVersao> {};

TEST_P(VersaoAnunciada, SoUmaVersaoEstritamenteMaiorAtualiza) {
    auto r = avaliar_resposta(200, manifesto_com_versao(GetParam().anunciada), atual);
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(r->has_value(), GetParam().atualiza);
}

INSTANTIATE_TEST_SUITE_P(Tabela, VersaoAnunciada,
                         testing::Values(CasoVersao{"0.2.1-rc.1", false},
                                         CasoVersao{"0.2.1", false}, CasoVersao{"0.2.0", false},
                                         CasoVersao{"0.2.1+1", true}, CasoVersao{"v0.3.0", true},
                                         CasoVersao{"vvv0.3.0", true},
                                         CasoVersao{"0.2.2-alpha", true},
                                         CasoVersao{"0.10.0", true}),
                         // The version itself, with '_' for what a test name cannot hold.
                         [](const auto& caso) {
                             std::string nome(caso.param.anunciada);
                             for (char& c : nome)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return nome;
                         });

TEST(VersaoAnunciada, OVNaoEntraNoNomeDoArquivo) {
    auto r = avaliar_resposta(200, manifesto_com_versao("v0.3.0"), atual);
    ASSERT_TRUE(r.has_value() && r->has_value());
    EXPECT_EQ((*r)->versao, "0.3.0");
    EXPECT_EQ(nome_arquivo_instalador((*r)->versao),
              plataforma::nome_de_executavel("nuvra-dorvi-0.3.0-setup"));
}

TEST(VersaoAnunciada, VersoesIncompletasOuMalFormadasFalham) {
    for (std::string_view v : {"0.3", "3", "", "v", "00.3.0", "0.3.0-01", "0.3.0-", "0.3.0+",
                               "0.3.0-a..b", "0.3.0 ", "1.0.0-é", "18446744073709551616.0.0"}) {
        auto r = avaliar_resposta(200, manifesto_com_versao(v), atual);
        ASSERT_FALSE(r.has_value()) << v;
        EXPECT_TRUE(r.error().starts_with("invalid value for `version`: ")) << r.error();
    }
}

TEST(OrdemSemantica, SegueAPrecedenciaDoSemVer) {
    // Each is lower than the next.
    const char* crescente[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                               "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",       "1.0.0",
                               "1.0.0+1",      "1.0.0+2",       "1.0.0+10",         "1.0.0+a",
                               "1.0.0+a.1",    "1.9.0",         "1.10.0",           "2.0.0"};
    for (std::size_t i = 0; i + 1 < std::size(crescente); ++i) {
        auto a = ler_versao_semantica(crescente[i]);
        auto b = ler_versao_semantica(crescente[i + 1]);
        ASSERT_TRUE(a && b) << crescente[i] << " " << crescente[i + 1];
        EXPECT_TRUE(comparar_versoes(*a, *b) < 0) << crescente[i] << " < " << crescente[i + 1];
        EXPECT_TRUE(comparar_versoes(*b, *a) > 0) << crescente[i + 1] << " > " << crescente[i];
        EXPECT_TRUE(comparar_versoes(*a, *a) == 0) << crescente[i];
    }
    auto grande = ler_versao_semantica("1.0.0-99999999999999999999999");
    auto menor = ler_versao_semantica("1.0.0-100");
    ASSERT_TRUE(grande && menor);
    EXPECT_TRUE(comparar_versoes(*grande, *menor) > 0);
}

struct CasoManifesto {
    std::string_view nome;
    std::string_view corpo;
    std::string_view url;    // the download chosen; empty when there is no update
    std::string_view falha;  // a prefix of the failure text; empty on success
};

class Manifesto : public testing::TestWithParam<CasoManifesto> {};

TEST_P(Manifesto, EscolheODownloadOuFalhaComOTexto) {
    const auto& c = GetParam();
    auto r = avaliar_resposta(200, com_chaves(c.corpo), atual);
    if (!c.falha.empty()) {
        ASSERT_FALSE(r.has_value()) << "update to " << (*r ? (*r)->download.url : "none");
        EXPECT_TRUE(r.error().starts_with(c.falha)) << r.error();
        return;
    }
    ASSERT_TRUE(r.has_value()) << r.error();
    if (c.url.empty()) {
        EXPECT_FALSE(r->has_value());
    } else {
        ASSERT_TRUE(r->has_value());
        EXPECT_EQ((*r)->download.url, c.url);
        EXPECT_EQ((*r)->download.assinatura, "S-" + std::string(c.url.substr(c.url.size() - 1)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, Manifesto,
    testing::Values(
        CasoManifesto{"PlataformasAntesDaUrl",
                      R"({"version":"0.3.0","url":"https://h/t","signature":"S-t",
                          "platforms":{"{generica}":{"url":"https://h/p","signature":"S-p"}}})",
                      "https://h/p", ""},
        CasoManifesto{"SetupAntesDaGenerica",
                      R"({"version":"0.3.0","platforms":{
                          "{generica}":{"url":"https://h/g","signature":"S-g"},
                          "{setup}":{"url":"https://h/s","signature":"S-s","x":1}}})",
                      "https://h/s", ""},
        CasoManifesto{"UrlDoTopoSemPlataformas",
                      R"({"name":"0.3.0","url":"https://h/t","signature":"S-t","platforms":null})",
                      "https://h/t", ""},
        CasoManifesto{"EntradaRuimDeOutraPlataforma",
                      R"({"version":"0.3.0","platforms":{
                          "{generica}":{"url":"https://h/g","signature":"S-g"},
                          "{outra}":{"url":"nao e url","signature":"S-w"}}})",
                      "", "invalid value for `url` in platform `"},
        CasoManifesto{"EntradaSemAssinatura",
                      R"({"version":"0.3.0","platforms":{
                          "{generica}":{"url":"https://h/g","signature":"S-g"},
                          "darwin-aarch64":{"url":"https://h/d"}}})",
                      "", "missing field `signature` in platform `darwin-aarch64`"},
        CasoManifesto{
            "EntradaRuimMesmoSemAtualizacao",
            R"({"version":"0.1.0","platforms":{"x":{"url":"/relativa","signature":"S"}}})", "",
            "invalid value for `url` in platform `x`: "},
        CasoManifesto{"UrlDoTopoRelativaComPlataformas",
                      R"({"version":"0.3.0","url":"/t","signature":"S-t",
                          "platforms":{"{generica}":{"url":"https://h/p","signature":"S-p"}}})",
                      "", "invalid value for `url`: "},
        CasoManifesto{"NenhumaPlataformaNossa",
                      R"({"version":"0.3.0","url":"https://h/t","signature":"S-t",
                          "platforms":{"{outra}":{"url":"https://h/w","signature":"S-w"}}})",
                      "", nenhuma_plataforma},
        CasoManifesto{"SemAtualizacaoNaoOlhaAPlataforma", R"({"version":"0.2.1","platforms":{}})",
                      "", ""},
        CasoManifesto{"SemUrl", R"({"version":"0.3.0","signature":"S"})", "",
                      "the `url` field was not set on the updater response"},
        CasoManifesto{"SemAssinatura", R"({"version":"0.3.0","url":"https://h/t"})", "",
                      "the `signature` field was not set on the updater response"},
        CasoManifesto{"SemVersao", R"({"url":"https://h/t","signature":"S"})", "",
                      "missing field `version`"},
        CasoManifesto{"VersaoNula", R"({"version":null,"name":"0.3.0","url":"https://h/t",
                      "signature":"S-t"})",
                      "https://h/t", ""},
        CasoManifesto{"DataValida",
                      R"({"version":"0.3.0","pub_date":"2026-02-28T23:59:60.25+05:30",
                          "notes":"x","url":"https://h/t","signature":"S-t"})",
                      "https://h/t", ""},
        CasoManifesto{"DataInexistente",
                      R"({"version":"0.3.0","pub_date":"2026-02-29T00:00:00Z",
                          "url":"https://h/t","signature":"S-t"})",
                      "", "invalid value for `pub_date`: "},
        CasoManifesto{"DataSemHora",
                      R"({"version":"0.3.0","pub_date":"2026-02-28",
                          "url":"https://h/t","signature":"S-t"})",
                      "", "invalid value for `pub_date`: "},
        CasoManifesto{"CorpoVazio", "", "", "error decoding response body: "},
        CasoManifesto{"NaoEObjeto", R"(["0.3.0"])", "", "invalid type"}),
    [](const auto& caso) { return std::string(caso.param.nome); });

// The manifest as the maker writes it for each system: only that system's two keys.
TEST(Manifesto, ChavesDoSistemaDestaCompilacao) {
#ifdef _WIN32
    const std::string_view corpo = R"({"version":"0.3.0","platforms":{
        "windows-x86_64":{"url":"https://h/g","signature":"S-g"},
        "windows-x86_64-nsis":{"url":"https://h/n","signature":"S-n"}}})";
    const std::string_view escolhida = "https://h/n";
#else
    const std::string_view corpo = R"({"version":"0.3.0","platforms":{
        "linux-x86_64":{"url":"https://h/g","signature":"S-g"},
        "linux-x86_64-setup":{"url":"https://h/s","signature":"S-s"}}})";
    const std::string_view escolhida = "https://h/s";
#endif
    auto r = avaliar_resposta(200, corpo, atual);
    ASSERT_TRUE(r.has_value()) << r.error();
    ASSERT_TRUE(r->has_value());
    EXPECT_EQ((*r)->download.url, escolhida);
}

TEST(RespostaDaVerificacao, StatusDecideAntesDoCorpo) {
    auto sem_conteudo = avaliar_resposta(204, "", atual);
    ASSERT_TRUE(sem_conteudo.has_value());
    EXPECT_FALSE(sem_conteudo->has_value());
    for (long status : {404L, 500L, 301L, 199L}) {
        auto r = avaliar_resposta(status, manifesto_com_versao("9.0.0"), atual);
        ASSERT_FALSE(r.has_value()) << status;
        EXPECT_EQ(r.error(), "Could not fetch a valid release JSON from the remote");
    }
}

TEST(Endpoint, SoHttpsEAceito) {
    EXPECT_EQ(endpoint_atualizacao("https://servidor.exemplo:8443").value_or("?"),
              "https://servidor.exemplo:8443/dorvi/latest.json");
    for (std::string_view base : {"http://127.0.0.1:8080", "ftp://h", "HTTP://h"}) {
        auto r = endpoint_atualizacao(base);
        ASSERT_FALSE(r.has_value()) << base;
        EXPECT_EQ(r.error(),
                  "The configured updater endpoint must use a secure protocol like `https`.");
    }
    // Not a URL at all: the parser's own text, not the protocol one.
    auto vazio = endpoint_atualizacao("");
    ASSERT_FALSE(vazio.has_value());
    EXPECT_TRUE(vazio.error().starts_with("invalid URL: ")) << vazio.error();
}

TEST(FalhaDoDownload, StatusEFraseEntreCrases) {
    EXPECT_EQ(texto_falha_download(404), "`Download request failed with status: 404 Not Found`");
    EXPECT_EQ(texto_falha_download(503),
              "`Download request failed with status: 503 Service Unavailable`");
    EXPECT_EQ(texto_falha_download(299),
              "`Download request failed with status: 299 <unknown status code>`");
}

}  // namespace
}  // namespace nuvra::dorvi
