// The whole system as a user meets it: the real service, the real server stand-in and the real
// app under a virtual display, its page driven through WebDriver. One journey, step by step,
// with a screenshot after each step in testes/saida/sistema/.
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "processos.h"
#include "webdriver.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using teste::citar;
using teste::esperar;
using teste::ler;
using teste::rodar;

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
    const auto saida = rodar(
        "gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
        "--method org.freedesktop.DBus.NameHasOwner com.nuvrasoftware.dorvi");
    return saida.texto.find("true") != std::string::npos;
}

void encerrar(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (teste::esperar_fim(pid, 10s) < 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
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
        const char* p = std::getenv("NUVRA_TESTE_PASTA");
        ASSERT_NE(p, nullptr) << "run through sessao.sh";
        pasta = p;
        saida = fs::path(NUVRA_SAIDA) / "sistema";
        fs::create_directories(saida);

        auto catalogo = rodar("python3 " + citar(NUVRA_CATALOGO_DEMO) + " " +
                              citar((pasta / "servidor").string()));
        ASSERT_EQ(catalogo.status, 0);
        fs::copy_file(pasta / "servidor/catalogo.json", pasta / "servidor/catalogo-primeiro.json");

        servidor = teste::iniciar({NUVRA_SERVIDOR_DEV, "--dados", (pasta / "servidor").string()},
                                  {}, pasta / "servidor.log");
        // Its first line is the port it listens on.
        std::string linha;
        ASSERT_TRUE(esperar([&] {
            linha = ler(pasta / "servidor.log");
            return linha.find('\n') != std::string::npos;
        }));
        endereco = "http://127.0.0.1:" + linha.substr(0, linha.find('\n'));

        fs::create_directories(pasta / "sistema/programas");
        fs::create_directories(pasta / "sistema/dados");
        servico = teste::iniciar({NUVRA_SERVICO, "--console"},
                                 {{"NUVRA_DORVI_PIPE", socket().string()},
                                  {"ProgramFiles", (pasta / "sistema/programas").string()},
                                  {"ProgramData", (pasta / "sistema/dados").string()}},
                                 pasta / "servico.log");
        ASSERT_TRUE(esperar([&] { return fs::exists(socket()); })) << ler(pasta / "servico.log");

        // WebKitWebDriver starts the app with its own environment.
        const int porta = porta_livre();
        driver = teste::iniciar({"/usr/bin/WebKitWebDriver", "--port=" + std::to_string(porta)},
                                {{"NUVRA_DORVI_SERVIDOR", endereco},
                                 {"NUVRA_DORVI_PIPE", socket().string()},
                                 {"ProgramFiles", (pasta / "sistema/programas").string()},
                                 {"NUVRA_DORVI_TESTE_AUTOMACAO", "1"},
                                 {"NUVRA_DEMO_REGISTRO", registro().string()},
                                 {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
                                 {"NO_AT_BRIDGE", "1"}},
                                pasta / "app.log");
        ASSERT_GT(driver, 0);
        web = std::make_unique<teste::WebDriver>(porta);
    }

    void TearDown() override {
        if (web) web->fechar_sessao();
        encerrar(driver);
        encerrar(servico);
        encerrar(servidor);
        if (HasFailure()) {
            for (const char* log : {"app.log", "servico.log", "servidor.log"})
                std::cerr << "--- " << log << "\n" << ler(pasta / log) << '\n';
        }
    }

    fs::path socket() const { return pasta / "servico.sock"; }
    fs::path registro() const { return pasta / "execucoes.log"; }
    fs::path programas() const { return pasta / "sistema/programas/Nuvra"; }

    // Starts the app (a fresh process each time) and waits for its page.
    void abrir_app() {
        // Until the driver listens, there is no answer at all.
        std::string erro;
        esperar([&] {
            erro = web->abrir_sessao(NUVRA_DORVI_EXE);
            return erro.find("sem resposta") == std::string::npos;
        });
        ASSERT_EQ(erro, "") << ler(pasta / "app.log");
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

    // Clicks the button or link with this text inside the card of `nome`.
    void clicar_no_cartao(const std::string& nome, const std::string& rotulo) {
        const std::string xpath =
            "//article[.//h2[text()='" + nome + "']]//button[text()='" + rotulo + "']";
        std::optional<std::string> botao;
        ASSERT_TRUE(esperar([&] { return (botao = web->primeiro(xpath)).has_value(); }))
            << xpath << " in " << nlohmann::json(web->executar("return document.body.innerText;"));
        ASSERT_TRUE(web->clicar(*botao));
    }

    // The whole virtual screen: the window and whatever a program opened over it.
    void capturar(const std::string& nome) {
        auto r =
            rodar("import -window root " + citar((saida / (nome + ".png")).string()) + " 2>&1");
        EXPECT_EQ(r.status, 0) << r.texto;
    }

    nlohmann::json atual(const std::string& id) {
        return nlohmann::json::parse(ler(programas() / id / "atual.json"), nullptr, false);
    }

    void publicar(const std::string& catalogo) {
        fs::copy_file(pasta / "servidor" / catalogo, pasta / "servidor/catalogo.json",
                      fs::copy_options::overwrite_existing);
    }

    void ajustar_downloads(const nlohmann::json& ajuste) {
        httplib::Client(endereco).Post("/_teste/pacotes", ajuste.dump(), "application/json");
    }

    fs::path pasta, saida;
    std::string endereco;
    pid_t servidor = -1, servico = -1, driver = -1;
    std::unique_ptr<teste::WebDriver> web;
};

TEST_F(Sistema, UmUsuarioEntraInstalaAbreAtualizaVoltaDesinstalaEOCicloAtualiza) {
    ASSERT_NO_FATAL_FAILURE(abrir_app());

    // Sign in: the page's button opens the login page in the (curl) browser, which comes back
    // to the app; the access lands in the Secret Service.
    std::optional<std::string> entrar;
    ASSERT_TRUE(esperar(
        [&] { return (entrar = web->primeiro("#entrar:not([hidden]) #btnEntrar")).has_value(); }));
    capturar("1-entrar");
    ASSERT_TRUE(web->clicar(*entrar));
    ASSERT_TRUE(esperar([&] { return cartoes().size() == 3; }, 60s))
        << ler(fs::path(std::getenv("HOME")) / "navegador.log");
    EXPECT_EQ(ler(fs::path(std::getenv("HOME")) / "navegador.log").rfind(endereco + "/login?", 0),
              0u);
    auto emitidos = nlohmann::json::parse(httplib::Client(endereco).Get("/_teste/conta")->body);
    auto guardado =
        rodar("secret-tool lookup target 'dispositivo.Nuvra Dorvi' user dispositivo").texto;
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
    ASSERT_TRUE(esperar([&] { return cartao("Saudação").barra; }));
    EXPECT_EQ(cartao("Saudação").botoes, std::vector<std::string>{"Instalando…"});
    capturar("3-instalando");
    ajustar_downloads({});
    ASSERT_TRUE(esperar(
        [&] { return cartao("Saudação").botoes == std::vector<std::string>{"Abrir"}; }, 60s))
        << cartao("Saudação").meta;
    EXPECT_FALSE(cartao("Saudação").barra);
    EXPECT_EQ(cartao("Saudação").meta, "Versão 1.0.0 · desinstalar");
    EXPECT_EQ(atual("saudacao")["versao"], "1.0.0");
    EXPECT_EQ(atual("saudacao")["fixada"], false);
    capturar("4-instalado");

    // Open: the installed program itself runs.
    ASSERT_NO_FATAL_FAILURE(clicar_no_cartao("Saudação", "Abrir"));
    EXPECT_TRUE(esperar([&] { return ler(registro()) == "saudacao 1.0.0\n"; })) << ler(registro());

    // The second version is published; the page offers it and installs it on request.
    publicar("catalogo-novo.json");
    ASSERT_TRUE(web->clicar(*web->primeiro("#recarregar")));
    ASSERT_TRUE(esperar([&] {
        return cartao("Saudação").botoes == std::vector<std::string>{"Atualizar", "Abrir"};
    })) << cartao("Saudação").meta;
    EXPECT_EQ(cartao("Saudação").meta, "Versão 1.0.0 · nova 1.1.0 disponível · desinstalar");
    ASSERT_NO_FATAL_FAILURE(clicar_no_cartao("Saudação", "Atualizar"));
    ASSERT_TRUE(esperar(
        [&] { return cartao("Saudação").meta == "Versão 1.1.0 · voltar para 1.0.0 · desinstalar"; },
        60s))
        << cartao("Saudação").meta;
    EXPECT_EQ(atual("saudacao")["anterior"], "1.0.0");
    capturar("5-segunda-versao");
    ASSERT_NO_FATAL_FAILURE(clicar_no_cartao("Saudação", "Abrir"));
    EXPECT_TRUE(esperar([&] { return ler(registro()) == "saudacao 1.0.0\nsaudacao 1.1.0\n"; }))
        << ler(registro());

    // Roll back, confirming the page's question.
    ASSERT_NO_FATAL_FAILURE(clicar_no_cartao("Saudação", "voltar para 1.0.0"));
    std::optional<std::string> pergunta;
    ASSERT_TRUE(esperar([&] { return (pergunta = web->aceitar_confirmacao()).has_value(); }));
    EXPECT_EQ(*pergunta, "Voltar para a versão 1.0.0?");
    ASSERT_TRUE(esperar([&] {
        return cartao("Saudação").meta ==
               "Versão 1.0.0 · nova 1.1.0 disponível · atualização automática pausada · "
               "voltar para 1.1.0 · desinstalar";
    })) << cartao("Saudação").meta;
    EXPECT_EQ(atual("saudacao")["fixada"], true);
    EXPECT_EQ(atual("saudacao")["anterior"], "1.1.0");
    capturar("6-voltou");

    // Uninstall, confirming.
    ASSERT_NO_FATAL_FAILURE(clicar_no_cartao("Saudação", "desinstalar"));
    ASSERT_TRUE(esperar([&] { return (pergunta = web->aceitar_confirmacao()).has_value(); }));
    EXPECT_EQ(pergunta->rfind("Desinstalar Saudação?", 0), 0u) << *pergunta;
    ASSERT_TRUE(esperar([&] {
        return cartao("Saudação").botoes == std::vector<std::string>{"Instalar"};
    })) << cartao("Saudação").meta;
    EXPECT_FALSE(fs::exists(programas() / "saudacao"));
    capturar("7-desinstalado");

    // The background cycle: with 1.0.0 installed (not pinned) and 1.1.0 published, the cycle of
    // the next start updates it without a click and the page shows it.
    publicar("catalogo-primeiro.json");
    ASSERT_TRUE(web->clicar(*web->primeiro("#recarregar")));
    ASSERT_NO_FATAL_FAILURE(clicar_no_cartao("Saudação", "Instalar"));
    ASSERT_TRUE(esperar(
        [&] { return cartao("Saudação").botoes == std::vector<std::string>{"Abrir"}; }, 60s));
    publicar("catalogo-novo.json");
    web->fechar_sessao();
    // The next start must find the first instance gone, or it would only hand its command line
    // over to it and leave the driver waiting for a window that never comes.
    ASSERT_TRUE(esperar([] { return !app_no_barramento(); }, 30s));
    ASSERT_NO_FATAL_FAILURE(abrir_app());
    ASSERT_TRUE(esperar(
        [&] { return cartao("Saudação").meta == "Versão 1.1.0 · voltar para 1.0.0 · desinstalar"; },
        60s))
        << cartao("Saudação").meta;
    EXPECT_EQ(atual("saudacao")["versao"], "1.1.0");
    capturar("8-ciclo");
}

}  // namespace
