/*
 * Drives the app's commands through AppFalso against a real service process, started in SetUp on a
 * local socket, and a ServidorDev serving the site folder. publicar builds zip packages and a
 * manifest and loads them into that server. The tests then install, open, update, roll back and
 * uninstall, checking the files under raiz, the progress events and the refusals passed on from
 * the service.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "apoio_integracao.h"
#include "app_falso.h"
#include "dorvi/src/instalados.h"
#include "testes/apoio/caixa.h"
#include "testes/apoio/servico_real.h"

namespace nuvra::dorvi {
namespace {

using nuvra::teste::ler_arquivo;
using nuvra::teste::Variavel;
using teste::chamar;

// The real service and the real stand-in: the app's view of the programs root is the folder
// the service writes.
class ComServico : public ::testing::Test {
  protected:
    nuvra::teste::Caixa pasta;
    std::filesystem::path site = pasta / "site";
    std::filesystem::path tmp = pasta / "tmp";
    // The same path is handed to the service through NUVRA_SERVICO_RAIZ below.
    std::filesystem::path raiz = pasta / "dados" / "Nuvra" / "apps";
    std::filesystem::path saida = pasta / "saida.txt";
    teste::ServidorDev servidor{site};
    Variavel endereco{"NUVRA_DORVI_SERVIDOR", servidor.endereco()};
    Variavel xdg{"XDG_DATA_HOME", (pasta / "dados").string()};
    // Set to an empty value rather than left alone.
    Variavel local{"NUVRA_APPS_LOCAL", ""};
    Variavel pipe{"NUVRA_DORVI_PIPE", (pasta / "servico.sock").string()};
    Variavel raiz_servico{"NUVRA_SERVICO_RAIZ", raiz.string()};
    Variavel dados_servico{"ProgramData", (pasta / "dados-servico").string()};
    // Passed as std::nullopt, not as a value.
    Variavel notificar{"NOTIFY_SOCKET", std::nullopt};
    // Downloads go under tmp, which is why the tests can check that it is empty once an install
    // ends.
    Variavel tmpdir{"TMPDIR", tmp.string()};
    Variavel saida_script{"DORVI_TESTE_SAIDA", saida.string()};
    // Declared before servico, which holds a reference to *transporte, so the service is destroyed
    // first.
    std::unique_ptr<nuvra::teste::Transporte> transporte =
        nuvra::teste::transporte_socket(pasta / "servico.sock");
    std::unique_ptr<nuvra::teste::ServicoReal> servico;
    teste::AppFalso app;

    void SetUp() override {
        std::filesystem::create_directories(tmp);
        // Every environment variable above is already set when the service starts.
        servico = std::make_unique<nuvra::teste::ServicoReal>(pasta, *transporte);
        // Blocks until the service is ready, so the first command does not race its startup.
        servico->esperar_pronto();
    }

    // Each call builds the catalogue only from the versions it is given. Each zip holds a script
    // that writes its working folder to DORVI_TESTE_SAIDA, and each entry carries the zip's own
    // SHA-256 so the install check passes.
    void publicar(const std::vector<std::pair<std::string, std::string>>& versoes) {
        std::vector<nlohmann::json> entradas;
        for (const auto& [id, versao] : versoes) {
            const auto nome = id + "-" + versao + ".zip";
            const auto zip =
                teste::fazer_zip(site / "pacotes" / nome,
                                 {{"bin/iniciar.sh", "#!/bin/sh\npwd > \"$DORVI_TESTE_SAIDA\"\n"},
                                  {"LEIA.txt", "versão " + versao}});
            entradas.push_back(
                teste::entrada(id, versao, teste::sha256_arquivo(zip), nome, "bin/iniciar.sh"));
        }
        servidor.ajustar_catalogo({{"manifesto", teste::manifesto(entradas)}});
    }

    // Index [0] in the tests is the single published program.
    nlohmann::json catalogo() { return nlohmann::json::parse(chamar(app, "catalogo").value()); }
};

TEST_F(ComServico, InstalarAbrirAtualizarVoltarDesinstalar) {
    publicar({{"app", "1.0"}});
    EXPECT_EQ(catalogo()[0]["instalado"], nullptr);

    EXPECT_EQ(chamar(app, "instalar", {{"id", "app"}}),
              R"({"versao":"1.0","exe":"bin/iniciar.sh","anterior":null,"fixada":false})");
    EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "the package file is gone";
    EXPECT_EQ(ler_arquivo(raiz / "app" / "1.0" / "LEIA.txt"), "versão 1.0");
    EXPECT_EQ(catalogo()[0]["atualizar"], false);

    EXPECT_EQ(chamar(app, "abrir", {{"id", "app"}}), "null");
    // abrir returns before the program has run, so this polls up to 500 × 10 ms, about 5 s, for
    // the script's output.
    for (int i = 0; i < 500 && ler_arquivo(saida).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The program runs with its own bin folder as the working folder.
    EXPECT_EQ(ler_arquivo(saida), (raiz / "app" / "1.0" / "bin").string() + "\n");

    publicar({{"app", "1.10"}});
    EXPECT_EQ(catalogo()[0]["atualizar"], true);
    // anterior records the version that was replaced.
    EXPECT_EQ(chamar(app, "instalar", {{"id", "app"}}),
              R"({"versao":"1.10","exe":"bin/iniciar.sh","anterior":"1.0","fixada":false})");
    EXPECT_EQ(catalogo()[0]["atualizar"], false);

    const auto voltou = chamar(app, "voltar", {{"id", "app"}});
    ASSERT_TRUE(voltou) << voltou.error();
    EXPECT_EQ(nlohmann::json::parse(*voltou)["versao"], "1.0");
    EXPECT_EQ(ler_instalado("app")->versao, "1.0");
    // After rolling back, the catalogue still offers 1.10, so an update is shown again.
    EXPECT_EQ(catalogo()[0]["atualizar"], true);

    EXPECT_EQ(chamar(app, "desinstalar", {{"id", "app"}}), "null");
    EXPECT_EQ(ler_instalado("app"), std::nullopt);
    EXPECT_EQ(catalogo()[0]["instalado"], nullptr);
    // Once uninstalled, the program cannot be opened.
    EXPECT_EQ(chamar(app, "abrir", {{"id", "app"}}),
              falha(std::string(texto_programa_nao_instalado)));
}

TEST_F(ComServico, EventosDaInstalacaoEmOrdem) {
    publicar({{"app", "1.0"}});
    ASSERT_TRUE(chamar(app, "catalogo"));
    ASSERT_TRUE(chamar(app, "instalar", {{"id", "app"}}));
    const auto eventos = app.eventos();
    ASSERT_GE(eventos.size(), 2u);
    const auto tamanho = std::filesystem::file_size(site / "pacotes" / "app-1.0.zip");
    // ordered_json keeps the keys in the order id, baixado, total, fase, so the dump matches the
    // payload text exactly. The second-to-last event is the finished download, with baixado equal
    // to total and both equal to the file size.
    EXPECT_EQ(eventos[eventos.size() - 2].payload,
              nlohmann::ordered_json(
                  {{"id", "app"}, {"baixado", tamanho}, {"total", tamanho}, {"fase", "baixando"}})
                  .dump());
    EXPECT_EQ(eventos.back().payload, R"({"id":"app","baixado":0,"total":0,"fase":"instalando"})");
}

TEST_F(ComServico, RecusasDoServicoChegamInalteradas) {
    // Never installed: the service's own refusal text, passed on as it is.
    for (const char* comando : {"voltar", "desinstalar"}) {
        auto r = chamar(app, comando, {{"id", "nunca"}});
        ASSERT_FALSE(r) << comando;
        EXPECT_FALSE(r.error().empty());
    }
    // A package that the catalogue does not describe: the service checks it again.
    publicar({{"app", "1.0"}});
    ASSERT_TRUE(chamar(app, "catalogo"));
    const auto original = app.estado().manifesto();
    // Adding a space changes the manifest text, so the stored signature no longer matches it.
    app.estado().guardar_manifesto({original->manifesto + " ", original->assinatura});
    auto r = chamar(app, "instalar", {{"id", "app"}});
    ASSERT_FALSE(r);
    // The refused install leaves no downloaded file and nothing installed.
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
    EXPECT_EQ(ler_instalado("app"), std::nullopt);
}

}  // namespace
}  // namespace nuvra::dorvi
