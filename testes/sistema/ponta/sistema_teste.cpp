// The whole system as a user meets it: the real service, the real server stand-in and the real
// app under a virtual display, its page driven through WebDriver. One journey, step by step,
// with a screenshot after each step in testes/saida/sistema/.
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "testes/apoio/caixa.h"
#include "testes/apoio/processo.h"
#include "testes/apoio/servico_real.h"
#include "testes/apoio/servidor_dev.h"
#include "webdriver.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nuvra::teste::citar;
using nuvra::teste::esperar_ate;
using nuvra::teste::ler_arquivo;
using nuvra::teste::Processo;
using nuvra::teste::rodar_shell;

namespace {

// A loopback port nobody holds right now.
int porta_livre() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco);
    socklen_t tamanho = sizeof endereco;
    getsockname(s, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
    close(s);
    return ntohs(endereco.sin_port);
}

// Whether an instance of the app holds its name on this test's session bus.
bool app_no_barramento() {
    const auto saida = rodar_shell(
        "gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
        "--method org.freedesktop.DBus.NameHasOwner com.nuvrasoftware.dorvi");
    return saida.texto.find("true") != std::string::npos;
}

// What the page shows of one program: its version line, its buttons, a progress bar.
struct Cartao {
    std::string meta;
    std::vector<std::string> botoes;
    bool barra = false;
};

class Sistema : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("NUVRA_TESTE_PASTA"), nullptr) << "run through sessao.sh";
        saida = fs::path(NUVRA_SAIDA) / "sistema";
        fs::create_directories(saida);

        auto catalogo = rodar_shell("python3 " + citar(NUVRA_CATALOGO_DEMO) + " " +
                                    citar((pasta / "servidor").string()));
        ASSERT_EQ(catalogo.codigo, 0);
        fs::copy_file(pasta / "servidor/catalogo.json", pasta / "servidor/catalogo-primeiro.json");
        servidor.emplace(pasta / "servidor");
        endereco = servidor->endereco();

        fs::create_directories(pasta / "sistema/programas");
        fs::create_directories(pasta / "sistema/dados");
        servico.emplace(
            caixa, *transporte,
            nuvra::teste::Ambiente{{"ProgramFiles", (pasta / "sistema/programas").string()},
                                   {"ProgramData", (pasta / "sistema/dados").string()}});
        servico->esperar_pronto();
        ASSERT_FALSE(HasFailure());

        // WebKitWebDriver starts the app with its own environment.
        const int porta = porta_livre();
        driver = Processo({"/usr/bin/WebKitWebDriver", "--port=" + std::to_string(porta)},
                          {{"NUVRA_DORVI_SERVIDOR", endereco},
                           {"NUVRA_DORVI_PIPE", socket().string()},
                           {"ProgramFiles", (pasta / "sistema/programas").string()},
                           {"NUVRA_DORVI_TESTE_AUTOMACAO", "1"},
                           {"NUVRA_DEMO_REGISTRO", registro().string()},
                           {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
                           {"NO_AT_BRIDGE", "1"}},
                          {.saida = pasta / "app.log", .erros = pasta / "app.log"});
        web = std::make_unique<teste::WebDriver>(porta);
    }

    // The service and the stand-in stop with the fixture, after the app.
    void TearDown() override {
        if (web) web->fechar_sessao();
        driver.parar();
        if (HasFailure()) {
            std::cerr << "--- app.log\n" << ler_arquivo(pasta / "app.log") << '\n';
            if (servico) std::cerr << "--- serviço\n" << ler_arquivo(servico->saida_erro()) << '\n';
        }
    }

    fs::path socket() const { return pasta / "servico.sock"; }
    fs::path registro() const { return pasta / "execucoes.log"; }
    fs::path programas() const { return pasta / "sistema/programas/Nuvra"; }

    // Starts the app (a fresh process each time) and waits for its page.
    void abrir_app() {
        // Until the driver listens, there is no answer at all.
        std::string erro;
        esperar_ate([&] {
            erro = web->abrir_sessao(NUVRA_DORVI_EXE);
            return erro.find("sem resposta") == std::string::npos;
        });
        ASSERT_EQ(erro, "") << ler_arquivo(pasta / "app.log");
    }

    std::vector<std::pair<std::string, Cartao>> cartoes() {
        std::vector<std::pair<std::string, Cartao>> lista;
        auto valor = web->executar(R"(
            return [...document.querySelectorAll('#lista article.prog')].map((a) => ({
              nome: a.querySelector('h2').textContent,
              meta: a.querySelector('.meta').textContent,
              botoes: [...a.querySelectorAll('.acoes button')].map((b) => b.textContent),
              barra: a.querySelector('[role=progressbar]') !== null }));)");
        if (!valor.is_array()) return lista;
        for (const auto& c : valor)
            lista.emplace_back(c["nome"], Cartao{c["meta"], c["botoes"], c["barra"]});
        return lista;
    }

    Cartao cartao(const std::string& nome) {
        for (auto& [n, c] : cartoes())
            if (n == nome) return c;
        return {};
    }

    // Clicks the first element that matches `seletor`, found anew until the click takes: the
    // page may draw its cards again between finding a button and clicking it.
    void clicar_em(const std::string& seletor) {
        std::string erro;
        ASSERT_TRUE(esperar_ate([&] {
            const auto elemento = web->primeiro(seletor);
            erro = elemento ? web->clicar(*elemento) : "nada encontrado";
            return erro.empty();
        })) << seletor
            << ": " << erro << " in "
            << nlohmann::json(web->executar("return document.body.innerText;"));
    }

    // Clicks the button or link with this text inside the card of `nome`.
    void clicar_no_cartao(const std::string& nome, const std::string& rotulo) {
        clicar_em("//article[.//h2[text()='" + nome + "']]//button[text()='" + rotulo + "']");
    }

    // The whole virtual screen: the window and whatever a program opened over it.
    void capturar(const std::string& nome) {
        auto r = rodar_shell("import -window root " + citar((saida / (nome + ".png")).string()) +
                             " 2>&1");
        EXPECT_EQ(r.codigo, 0) << r.texto;
    }

    nlohmann::json atual(const std::string& id) {
        return nlohmann::json::parse(ler_arquivo(programas() / id / "atual.json"), nullptr, false);
    }

    void publicar(const std::string& catalogo) {
        fs::copy_file(pasta / "servidor" / catalogo, pasta / "servidor/catalogo.json",
                      fs::copy_options::overwrite_existing);
    }

    void ajustar_downloads(const nlohmann::json& ajuste) {
        httplib::Client(endereco).Post("/_teste/pacotes", ajuste.dump(), "application/json");
    }

    nuvra::teste::Caixa caixa;
    const fs::path pasta = caixa.raiz();
    fs::path saida;
    std::string endereco;
    std::unique_ptr<nuvra::teste::Transporte> transporte =
        nuvra::teste::transporte_socket(socket());
    std::optional<nuvra::teste::ServidorDev> servidor;
    std::optional<nuvra::teste::ServicoReal> servico;
    Processo driver;
    std::unique_ptr<teste::WebDriver> web;
};

TEST_F(Sistema, UmUsuarioEntraInstalaAbreAtualizaVoltaDesinstalaEOCicloAtualiza) {
    ASSERT_NO_FATAL_FAILURE(abrir_app());

    // Sign in: the page's button opens the login page in the (curl) browser, which comes back
    // to the app; the access lands in the Secret Service.
    const std::string entrar = "#entrar:not([hidden]) #btnEntrar";
    ASSERT_TRUE(esperar_ate([&] { return web->primeiro(entrar).has_value(); }));
    capturar("1-entrar");
    ASSERT_NO_FATAL_FAILURE(clicar_em(entrar));
    ASSERT_TRUE(esperar_ate([&] { return cartoes().size() == 3; }, 60s))
        << ler_arquivo(fs::path(std::getenv("HOME")) / "navegador.log");
    EXPECT_EQ(
        ler_arquivo(fs::path(std::getenv("HOME")) / "navegador.log").rfind(endereco + "/login?", 0),
        0u);
    auto emitidos = nlohmann::json::parse(httplib::Client(endereco).Get("/_teste/conta")->body);
    auto guardado =
        rodar_shell("secret-tool lookup target 'dispositivo.Nuvra Dorvi' user dispositivo").texto;
    ASSERT_EQ(emitidos["tokens"].size(), 1u);
    EXPECT_EQ(guardado, emitidos["tokens"][0]);
    EXPECT_NE(web->executar("return document.querySelector('#contaMini').textContent;")
                  .get<std::string>()
                  .find("Usuária de Teste"),
              std::string::npos);

    // The list, in catalogue order, nothing installed.
    auto lista = cartoes();
    std::vector<std::string> nomes;
    for (const auto& [nome, c] : lista) {
        nomes.push_back(nome);
        EXPECT_EQ(c.botoes, std::vector<std::string>{"Instalar"}) << nome;
    }
    EXPECT_EQ(nomes, (std::vector<std::string>{"Relógio", "Saudação", "Dados"}));
    capturar("2-lista");

    // Install, the download held back so that the progress bar can be seen.
    ajustar_downloads({{"atraso_ms", 5000}});
    ASSERT_NO_FATAL_FAILURE(clicar_no_cartao("Saudação", "Instalar"));
    ASSERT_TRUE(esperar_ate([&] { return cartao("Saudação").barra; }));
    EXPECT_EQ(cartao("Saudação").botoes, std::vector<std::string>{"Instalando…"});
    capturar("3-instalando");
    ajustar_downloads({});
    ASSERT_TRUE(esperar_ate(
        [&] { return cartao("Saudação").botoes == std::vector<std::string>{"Abrir"}; }, 60s))
        << cartao("Saudação").meta;
    EXPECT_FALSE(cartao("Saudação").barra);
    EXPECT_EQ(cartao("Saudação").meta, "Versão 1.0.0 · desinstalar");
    EXPECT_EQ(atual("saudacao")["versao"], "1.0.0");
    EXPECT_EQ(atual("saudacao")["fixada"], false);
    capturar("4-instalado");

    // Open: the installed program itself runs.
    ASSERT_NO_FATAL_FAILURE(clicar_no_cartao("Saudação", "Abrir"));
    EXPECT_TRUE(esperar_ate([&] { return ler_arquivo(registro()) == "saudacao 1.0.0\n"; }))
        << ler_arquivo(registro());

    // The second version is published; the page offers it and installs it on request.
    publicar("catalogo-novo.json");
    ASSERT_NO_FATAL_FAILURE(clicar_em("#recarregar"));
    ASSERT_TRUE(esperar_ate([&] {
        return cartao("Saudação").botoes == std::vector<std::string>{"Atualizar", "Abrir"};
    })) << cartao("Saudação").meta;
    EXPECT_EQ(cartao("Saudação").meta, "Versão 1.0.0 · nova 1.1.0 disponível · desinstalar");
    ASSERT_NO_FATAL_FAILURE(clicar_no_cartao("Saudação", "Atualizar"));
    ASSERT_TRUE(esperar_ate(
        [&] { return cartao("Saudação").meta == "Versão 1.1.0 · voltar para 1.0.0 · desinstalar"; },
        60s))
        << cartao("Saudação").meta;
    EXPECT_EQ(atual("saudacao")["anterior"], "1.0.0");
    capturar("5-segunda-versao");
    ASSERT_NO_FATAL_FAILURE(clicar_no_cartao("Saudação", "Abrir"));
    EXPECT_TRUE(esperar_ate([&] {
        return ler_arquivo(registro()) == "saudacao 1.0.0\nsaudacao 1.1.0\n";
    })) << ler_arquivo(registro());

    // Roll back, confirming the page's question.
    ASSERT_NO_FATAL_FAILURE(clicar_no_cartao("Saudação", "voltar para 1.0.0"));
    std::optional<std::string> pergunta;
    ASSERT_TRUE(esperar_ate([&] { return (pergunta = web->aceitar_confirmacao()).has_value(); }));
    EXPECT_EQ(*pergunta, "Voltar para a versão 1.0.0?");
    ASSERT_TRUE(esperar_ate([&] {
        return cartao("Saudação").meta ==
               "Versão 1.0.0 · nova 1.1.0 disponível · atualização automática pausada · "
               "voltar para 1.1.0 · desinstalar";
    })) << cartao("Saudação").meta;
    EXPECT_EQ(atual("saudacao")["fixada"], true);
    EXPECT_EQ(atual("saudacao")["anterior"], "1.1.0");
    capturar("6-voltou");

    // Uninstall, confirming.
    ASSERT_NO_FATAL_FAILURE(clicar_no_cartao("Saudação", "desinstalar"));
    ASSERT_TRUE(esperar_ate([&] { return (pergunta = web->aceitar_confirmacao()).has_value(); }));
    EXPECT_EQ(pergunta->rfind("Desinstalar Saudação?", 0), 0u) << *pergunta;
    ASSERT_TRUE(esperar_ate([&] {
        return cartao("Saudação").botoes == std::vector<std::string>{"Instalar"};
    })) << cartao("Saudação").meta;
    EXPECT_FALSE(fs::exists(programas() / "saudacao"));
    capturar("7-desinstalado");

    // The background cycle: with 1.0.0 installed (not pinned) and 1.1.0 published, the cycle of
    // the next start updates it without a click and the page shows it.
    publicar("catalogo-primeiro.json");
    ASSERT_NO_FATAL_FAILURE(clicar_em("#recarregar"));
    ASSERT_NO_FATAL_FAILURE(clicar_no_cartao("Saudação", "Instalar"));
    ASSERT_TRUE(esperar_ate(
        [&] { return cartao("Saudação").botoes == std::vector<std::string>{"Abrir"}; }, 60s));
    publicar("catalogo-novo.json");
    web->fechar_sessao();
    // The next start must find the first instance gone, or it would only hand its command line
    // over to it and leave the driver waiting for a window that never comes.
    ASSERT_TRUE(esperar_ate([] { return !app_no_barramento(); }, 30s));
    ASSERT_NO_FATAL_FAILURE(abrir_app());
    ASSERT_TRUE(esperar_ate(
        [&] { return cartao("Saudação").meta == "Versão 1.1.0 · voltar para 1.0.0 · desinstalar"; },
        60s))
        << cartao("Saudação").meta;
    EXPECT_EQ(atual("saudacao")["versao"], "1.1.0");
    capturar("8-ciclo");
}

}  // namespace
