// The app's side of the self-update against the server stand-in, in this process, with no
// service to reach: every case here ends before the hand-off.
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "comum/configuracao.h"
#include "dorvi/src/autoatualizar.h"
#include "dorvi/src/ciclo.h"
#include "dorvi/src/estado.h"
#include "dorvi/src/http.h"
#include "testes/integracao/atualizacao/ambiente.h"

namespace nuvra::teste {
namespace {

// Application handle that records only whether `encerrar` was called. `no_principal` runs the task
// at once on the calling thread, so anything posted to the main thread runs inside the call that
// posts it.
class AplicativoFalso : public dorvi::Aplicativo {
  public:
    void emitir(std::string_view, nlohmann::ordered_json) override {}
    void mostrar_janela() override {}
    void encerrar(int) override { encerrado = true; }
    Resultado<void> abrir_url(const std::string&) override { return {}; }
    void no_principal(std::function<void()> tarefa) override { tarefa(); }
    dorvi::Estado& estado() override { return estado_; }
    // Every test here expects this to stay false. No case gets as far as the application exiting.
    bool encerrado = false;

  private:
    dorvi::Estado estado_;
};

class Verificacao : public testing::Test {
  protected:
    // The temporary folder is created first because TMPDIR points at it and the tests require it
    // to be empty afterwards. The HTTP client is set to accept the test server's certificate.
    // `setup` is the program that `publicar` packages.
    void SetUp() override {
        fs::create_directories(caixa / "tmp");
        dorvi::usar_autoridades(servidor.certificado());
        gravar_arquivo(caixa / "setup", "#!/bin/sh\nexit 0\n");
    }
    // Resets the authorities to an empty set so the test server's certificate does not carry over
    // to later tests.
    void TearDown() override { dorvi::usar_autoridades({}); }

    // Runs the publishing tool with the setup path, the version and the server's data folder,
    // adding the key path only when one is given. ASSERT_EQ in a void helper only returns from
    // this helper, so the calling test goes on.
    void publicar(std::string_view versao, std::optional<fs::path> chave = std::nullopt) {
        std::vector<std::string> argv = {NUVRA_PUBLICAR, (caixa / "setup").string(),
                                         std::string(versao), servidor.dados().string()};
        if (chave) argv.push_back(chave->string());
        auto s = rodar(argv);
        ASSERT_EQ(s.codigo, 0) << s.texto;
    }
    // Where the published setup program for `versao` lies on the server, e.g. "0.3.0" gives
    // dados/atualizacao/nuvra-dorvi-0.3.0-setup. The cases overwrite, remove or grow this file,
    // and latest.json sits in the same folder.
    fs::path servido(std::string_view versao) {
        return servidor.dados() / "atualizacao" / ("nuvra-dorvi-" + std::string(versao) + "-setup");
    }
    // The server keeps a count of setup downloads. The cases compare it with how many fetches they
    // expect.
    int downloads() { return nlohmann::json::parse(servidor.contagem()).at("downloads"); }
    // The stand-in's error switches for the manifest and the setup programs.
    void ajustar(const nlohmann::json& falhas) {
        // Sends the error settings as a JSON body. Only a 204 answer counts as applied.
        auto r = dorvi::enviar_http({.metodo = "POST",
                                     .url = servidor.endereco() + "/_teste/atualizacao",
                                     .corpo = falhas.dump()});
        ASSERT_TRUE(r) << r.error().texto;
        ASSERT_EQ(r->status, 204);
    }

    // Members are built in declaration order: `servidor` needs `caixa`, and the environment
    // variables need `servidor.endereco()`. XDG_RUNTIME_DIR is unset and the pipe names a socket
    // nothing creates, so an update that passes every check still fails at the hand-off.
    Caixa caixa;
    ServidorNaCaixa servidor{caixa};
    AplicativoFalso app;
    Variavel temporaria{"TMPDIR", (caixa / "tmp").string()};
    Variavel sem_pasta_de_execucao{"XDG_RUNTIME_DIR", std::nullopt};
    Variavel endereco{"NUVRA_DORVI_SERVIDOR", servidor.endereco()};
    Variavel pipe{"NUVRA_DORVI_PIPE", (caixa / "sem-servico.sock").string()};
};

// Overrides the fixture's endpoint for this test. The plain-http address is refused with this
// text.
TEST_F(Verificacao, EnderecoHttpFalhaComOTextoDoProtocoloSeguro) {
    Variavel http{"NUVRA_DORVI_SERVIDOR", "http://127.0.0.1:9"};
    auto r = dorvi::autoatualizar(app);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(),
              "The configured updater endpoint must use a secure protocol like `https`.");
}

// With another program's install under way, the update returns success without fetching anything:
// no downloads, nothing in the temporary folder, no exit.
TEST_F(Verificacao, InstalacaoEmCursoAdiaSemBaixarNemFalhar) {
    publicar("0.3.0");
    app.estado().comecar_instalacao("outro-programa");
    auto r = dorvi::autoatualizar(app);
    EXPECT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(downloads(), 0);
    EXPECT_TRUE(fs::is_empty(caixa / "tmp"));
    EXPECT_FALSE(app.encerrado);

    // Once the install has ended the same manifest goes as far as the service.
    app.estado().terminar_instalacao("outro-programa");
    // The same manifest is now downloaded once, and the update fails only at the hand-off. The
    // temporary folder is still empty afterwards.
    r = dorvi::autoatualizar(app);
    EXPECT_EQ(downloads(), 1);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "O serviço do Nuvra Dorvi não está rodando. Reinstale o Nuvra Dorvi.");
    EXPECT_FALSE(app.encerrado);
    EXPECT_TRUE(fs::is_empty(caixa / "tmp"));
}

// Another user of the shared temporary folder may hold the setup program's name there first
// (here a folder, which not even root can replace): the update still reaches the service.
TEST_F(Verificacao, NomeTomadoNaPastaTemporariaNaoImpede) {
    // Nothing is served at this name, yet the folder taken by another user must neither block the
    // update nor be touched by it.
    publicar("0.3.0");
    const auto tomado = caixa / "tmp" / "nuvra-dorvi-0.3.0-setup";
    gravar_arquivo(tomado / "de-outro", "x");
    auto r = dorvi::autoatualizar(app);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "O serviço do Nuvra Dorvi não está rodando. Reinstale o Nuvra Dorvi.");
    EXPECT_EQ(ler_arquivo(tomado / "de-outro"), "x");
    // Removed by the test itself so the emptiness check covers only what the update left behind.
    fs::remove_all(tomado);
    EXPECT_TRUE(fs::is_empty(caixa / "tmp"));
}

// Forward declaration so CasoDownload can hold a function taking Downloads& before the class is
// defined.
class Downloads;

// One real cycle with nobody signed in: the self-update's failure is the only line it leaves.
TEST_F(Verificacao, CicloSemAcessoSoRodaOAutoatualizar) {
    // The http endpoint makes the self-update fail at once. The bus address points at a path with
    // nothing behind it.
    Variavel http{"NUVRA_DORVI_SERVIDOR", "http://127.0.0.1:9"};
    Variavel dados{"XDG_DATA_HOME", (caixa / "xdg").string()};
    Variavel sem_sessao{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (caixa / "sem-bus").string()};
    // Start-up makes the data folder; the log only appends.
    fs::create_directories(caixa / "xdg" / "Nuvra");
    // The part of the log line before the first space is not compared, only the message after it.
    // No catalog is stored, because nothing else ran.
    dorvi::rodar_ciclo(app, dorvi::operacoes_do_ciclo(app));
    auto log = ler_arquivo(caixa / "xdg" / "Nuvra" / "dorvi.log");
    auto espaco = log.find(' ');
    ASSERT_NE(espaco, std::string::npos) << log;
    EXPECT_EQ(log.substr(espaco + 1),
              "atualizar o Dorvi: The configured updater endpoint must use a secure protocol like "
              "`https`.\n");
    EXPECT_FALSE(app.estado().catalogo().has_value());
}

// One row of the download table: how to prepare the server, the expected error text, and how many
// setup downloads the server should count.
struct CasoDownload {
    std::string_view nome;
    std::function<void(Downloads&)> preparar;
    std::string_view erro;  // empty: success without an update
    int downloads;
};

// Re-exposes the fixture's protected helpers, because the case lambdas live outside the class.
// `caixa_` gives them the box.
class Downloads : public Verificacao, public testing::WithParamInterface<CasoDownload> {
  public:
    using Verificacao::ajustar;
    using Verificacao::publicar;
    using Verificacao::servido;
    Caixa& caixa_() { return caixa; }
};

// Whatever the outcome, every case must leave the temporary folder empty and the application still
// running.
TEST_P(Downloads, NadaChegaAoDiscoSemAssinaturaValida) {
    const auto& c = GetParam();
    c.preparar(*this);
    auto r = dorvi::autoatualizar(app);
    if (c.erro.empty()) {
        EXPECT_TRUE(r.has_value()) << r.error();
    } else {
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), c.erro);
    }
    EXPECT_EQ(downloads(), c.downloads);
    EXPECT_TRUE(fs::is_empty(caixa / "tmp"));
    EXPECT_FALSE(app.encerrado);
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, Downloads,
    testing::Values(
        CasoDownload{"SemManifestoE204", [](Downloads&) {}, "", 0},
        CasoDownload{"MesmaVersao",
                     [](Downloads& d) { d.publicar(std::string(nuvra::config::versao_dorvi)); }, "",
                     0},
        CasoDownload{"OutraChave",
                     [](Downloads& d) { d.publicar("0.3.0", gerar_chave(d.caixa_().raiz())); },
                     "The signature was created with a different key than the one provided", 1},
        CasoDownload{"ArquivoAlterado",
                     [](Downloads& d) {
                         // The file is overwritten after publishing, so its signature no longer
                         // matches. It is still fetched once.
                         d.publicar("0.3.0");
                         gravar_arquivo(d.servido("0.3.0"), "#!/bin/sh\nexit 1\n");
                     },
                     "The signature verification failed", 1},
        CasoDownload{"ArquivoAusente",
                     [](Downloads& d) {
                         d.publicar("0.3.0");
                         // With the file gone, the server answers the setup request with 404.
                         fs::remove(d.servido("0.3.0"));
                     },
                     "`Download request failed with status: 404 Not Found`", 1},
        // The status decides even when the body then breaks off.
        CasoDownload{"ManifestoComErroCortado",
                     [](Downloads& d) {
                         // The manifest is answered with 500 and a body cut at 0 bytes. No setup
                         // is requested, so the count stays 0.
                         d.ajustar({{"manifesto", {{"status", 500}, {"cortar", 0}}}});
                     },
                     "Could not fetch a valid release JSON from the remote", 0},
        CasoDownload{"SetupComErroCortado",
                     [](Downloads& d) {
                         d.publicar("0.3.0");
                         d.ajustar({{"setup", {{"status", 404}, {"cortar", 0}}}});
                     },
                     "`Download request failed with status: 404 Not Found`", 1},
        CasoDownload{"ManifestoAlemDoLimite",
                     [](Downloads& d) {
                         // The current version is published, so without the size limit this case
                         // would end as "no update".
                         const std::string atual(config::versao_dorvi);
                         d.publicar(atual);
                         const auto latest = d.servido(atual).parent_path() / "latest.json";
                         // Appending 1 << 20 = 1048576 spaces takes latest.json past the
                         // 1048576-byte limit named in the error.
                         gravar_arquivo(latest, ler_arquivo(latest) + std::string(1 << 20, ' '));
                     },
                     "a resposta passa de 1048576 bytes", 0},
        // Held whole in memory: past what the service would take, it is refused unread.
        CasoDownload{"SetupAlemDoLimite",
                     [](Downloads& d) {
                         d.publicar("0.3.0");
                         // The file is grown to 2^30 + 1 = 1073741825 bytes, one past the
                         // 1073741824 limit. The server still counts the request.
                         fs::resize_file(d.servido("0.3.0"), (1ull << 30) + 1);
                     },
                     "a resposta passa de 1073741824 bytes", 1}),
    [](const auto& caso) { return std::string(caso.param.nome); });

}  // namespace
}  // namespace nuvra::teste
