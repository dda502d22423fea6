// The real NuvraDorvi under Xvfb on a private session bus, with a stand-in status-notifier
// watcher: single instance, window, tray, page bridge and the files written at start.
#include <fstream>
#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>

// Last: its macros (None, Bool, Status) clash with names in the headers above.
#include <X11/Xlib.h>

#include "comum/configuracao.h"
#include "testes/apoio/caixa.h"
#include "testes/apoio/processo.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nuvra::teste::citar;
using nuvra::teste::codigo_de_saida;
using nuvra::teste::esperar_ate;
using nuvra::teste::ler_arquivo;
using nuvra::teste::Processo;
using nuvra::teste::rodar_shell;

namespace {

const std::string programa = NUVRA_DORVI_EXE;
const std::string politica =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self'";

std::string gdbus(const std::string& destino, const std::string& caminho, const std::string& metodo,
                  const std::string& argumentos = "") {
    return rodar_shell("gdbus call --session -d " + destino + " -o " + caminho + " -m " + metodo +
                       " -- " + argumentos + " 2>&1")
        .texto;
}

// The visible top-level window titled "Nuvra Dorvi", or 0.
unsigned long janela_visivel() {
    auto saida = rodar_shell("xdotool search --onlyvisible --name '^Nuvra Dorvi$' 2>/dev/null");
    return saida.codigo == 0 && !saida.texto.empty() ? std::stoul(saida.texto) : 0;
}

// What a window manager sends when the user closes the window.
void pedir_fechamento(unsigned long janela) {
    Display* tela = XOpenDisplay(nullptr);
    ASSERT_NE(tela, nullptr);
    XEvent evento{};
    evento.xclient.type = ClientMessage;
    evento.xclient.window = janela;
    evento.xclient.message_type = XInternAtom(tela, "WM_PROTOCOLS", False);
    evento.xclient.format = 32;
    evento.xclient.data.l[0] = static_cast<long>(XInternAtom(tela, "WM_DELETE_WINDOW", False));
    evento.xclient.data.l[1] = CurrentTime;
    XSendEvent(tela, janela, False, NoEventMask, &evento);
    XCloseDisplay(tela);
}

class Janela : public ::testing::Test {
  protected:
    void SetUp() override { iniciar_observador(); }

    void TearDown() override {
        for (Processo* p : {&app, &observador})
            parar_ja(*p);
        // The next test needs the single-instance name free again.
        esperar_ate([] {
            return gdbus("org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus.NameHasOwner", "com.nuvrasoftware.dorvi")
                       .find("false") != std::string::npos;
        });
    }

    static void parar_ja(Processo& p) {
        if (p.pid() <= 0) return;
        p.sinal(SIGKILL);
        p.esperar();
    }

    void iniciar_observador() {
        registro_observador = pasta / ("observador-" + std::to_string(++observadores) + ".log");
        observador = lancar({"/usr/bin/python3", "-m", "dbusmock", "--template",
                             NUVRA_DORVI_OBSERVADOR, "-l", registro_observador.string()},
                            {}, pasta / "dbusmock.log");
        ASSERT_TRUE(esperar_ate([] {
            return gdbus("org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus.NameHasOwner", "org.kde.StatusNotifierWatcher")
                       .find("true") != std::string::npos;
        }));
    }

    // Standard output and error both go to `log`.
    static Processo lancar(const std::vector<std::string>& argumentos,
                           const nuvra::teste::Ambiente& ambiente, const fs::path& log) {
        return Processo(argumentos, ambiente, {.saida = log, .erros = log});
    }

    nuvra::teste::Ambiente ambiente() const {
        return {{"HOME", pasta / "home"},
                {"XDG_DATA_HOME", pasta / "dados"},
                {"XDG_CONFIG_HOME", pasta / "config"},
                {"XDG_CACHE_HOME", pasta / "cache"},
                {"XDG_STATE_HOME", pasta / "estado"},
                {"NUVRA_APPS_LOCAL", pasta / "programas"},
                {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
                {"NO_AT_BRIDGE", "1"},
                {"NUVRA_DORVI_TESTE_JS", NUVRA_DORVI_PAGINA_JS}};
    }

    // Starts the first instance and waits until its page has run the test script.
    void iniciar_app(std::vector<std::string> argumentos) {
        argumentos.insert(argumentos.begin(), programa);
        app = lancar(argumentos, ambiente(), saida_app());
        ASSERT_TRUE(esperar_ate([&] { return !relatorio_da_pagina().is_null(); }))
            << ler_arquivo(saida_app());
    }

    // A later launch: its exit code, with its output in `saida`.
    int lancar_de_novo(const std::vector<std::string>& argumentos, std::string& saida) {
        std::vector<std::string> linha{programa};
        linha.insert(linha.end(), argumentos.begin(), argumentos.end());
        fs::path log = pasta / "segunda.log";
        fs::remove(log);
        auto segunda = lancar(linha, ambiente(), log);
        const int status = codigo_de_saida(segunda);
        saida = ler_arquivo(log);
        return status;
    }

    fs::path saida_app() const { return pasta / "app.log"; }

    nlohmann::ordered_json relatorio_da_pagina() const {
        std::smatch m;
        std::string log = ler_arquivo(saida_app());
        static const std::regex linha("PRONTO (\\{.*\\})");
        if (!std::regex_search(log, m, linha)) return nullptr;
        return nlohmann::ordered_json::parse(m[1].str());
    }

    // The bus name that registered with the current watcher.
    std::string item_registrado() const {
        std::smatch m;
        std::string log = ler_arquivo(registro_observador);
        static const std::regex linha("RegisterStatusNotifierItem \"([^\"]+)\"");
        return std::regex_search(log, m, linha) ? m[1].str() : "";
    }

    nuvra::teste::Caixa caixa;
    const fs::path pasta = caixa.raiz();
    fs::path registro_observador;
    int observadores = 0;
    Processo app;
    Processo observador;
};

TEST_F(Janela, ComBandejaNenhumaJanelaApareceEOsArquivosDeInicioSaoEscritos) {
    iniciar_app({"--bandeja"});
    ASSERT_TRUE(esperar_ate([&] { return !item_registrado().empty(); }));
    EXPECT_EQ(janela_visivel(), 0u);

    EXPECT_EQ(ler_arquivo(pasta / "dados/Nuvra/dorvi.json"),
              "{\"exe\":" + nlohmann::json(programa).dump() + ",\"versao\":\"" +
                  std::string(nuvra::config::versao_dorvi) + "\"}");
    fs::path entrada = pasta / "config/autostart/nuvra-dorvi.desktop";
    EXPECT_NE(ler_arquivo(entrada).find("\nExec=\"" + programa + "\" --bandeja\n"),
              std::string::npos)
        << ler_arquivo(entrada);
    auto validacao = rodar_shell("desktop-file-validate " + citar(entrada.string()) + " 2>&1");
    EXPECT_EQ(validacao.codigo, 0) << validacao.texto;
}

TEST_F(Janela, SemArgumentosAJanelaApareceCentradaEFecharSoEsconde) {
    iniciar_app({});
    unsigned long janela = 0;
    ASSERT_TRUE(esperar_ate([&] { return (janela = janela_visivel()) != 0; }));

    auto raiz = rodar_shell("xwininfo -root").texto;
    auto info = rodar_shell("xwininfo -id " + std::to_string(janela)).texto;
    auto valor = [](const std::string& texto, const std::string& nome) {
        std::smatch m;
        std::regex_search(texto, m, std::regex(nome + ":\\s+(-?\\d+)"));
        return std::stoi(m[1].str());
    };
    int largura = valor(info, "Width"), altura = valor(info, "Height");
    EXPECT_EQ(largura, 1040);
    EXPECT_EQ(altura, 680);
    EXPECT_EQ(valor(info, "Absolute upper-left X"), (valor(raiz, "Width") - largura) / 2);
    EXPECT_EQ(valor(info, "Absolute upper-left Y"), (valor(raiz, "Height") - altura) / 2);

    fs::create_directories(NUVRA_DORVI_SAIDA);
    rodar_shell("import -window root " + citar(NUVRA_DORVI_SAIDA "/janela.png"));

    pedir_fechamento(janela);
    EXPECT_TRUE(esperar_ate([] { return janela_visivel() == 0; }));
    EXPECT_FALSE(app.esperar_por(0ms)) << "closing the window ended the application";
}

TEST_F(Janela, ElementosDesconhecidosSaoIgnorados) {
    // Not even those the window library would take for its own (a service without a window,
    // its help), nor near misses of the app's options: the start is the one without arguments.
    iniciar_app({"--gapplication-service", "--help", "--Bandeja", "--abrir=editor", "-"});
    EXPECT_TRUE(esperar_ate([] { return janela_visivel() != 0; })) << ler_arquivo(saida_app());
    EXPECT_FALSE(app.esperar_por(0ms)) << ler_arquivo(saida_app());
    EXPECT_EQ(ler_arquivo(saida_app()).find("PEDIDO"), std::string::npos);
}

TEST_F(Janela, UmaSegundaExecucaoMostraAJanelaEscondidaSemEscreverNada) {
    iniciar_app({"--bandeja"});
    fs::remove(pasta / "dados/Nuvra/dorvi.json");
    fs::remove(pasta / "config/autostart/nuvra-dorvi.desktop");

    std::string saida;
    EXPECT_EQ(lancar_de_novo({}, saida), 0);
    EXPECT_EQ(saida, "");
    EXPECT_TRUE(esperar_ate([] { return janela_visivel() != 0; }));
    EXPECT_FALSE(fs::exists(pasta / "dados/Nuvra/dorvi.json"));
    EXPECT_FALSE(fs::exists(pasta / "config/autostart/nuvra-dorvi.desktop"));
}

TEST_F(Janela, AbrirUmProgramaAusenteNumaSegundaExecucaoMostraAJanelaEAvisaAPagina) {
    iniciar_app({"--bandeja"});
    // The id is whatever follows the first --abrir, another option or "--" included.
    for (const std::string id : {"nao-instalado", "--bandeja", "--"}) {
        SCOPED_TRACE(id);
        std::string saida;
        EXPECT_EQ(lancar_de_novo({"--bandeja", "--abrir", id}, saida), 0);
        unsigned long janela = 0;
        EXPECT_TRUE(esperar_ate([&] { return (janela = janela_visivel()) != 0; }));
        std::string esperado =
            "PEDIDO {\"id\":" + nlohmann::json(id).dump() + ",\"tipo\":\"abrir\"}";
        EXPECT_TRUE(esperar_ate([&] {
            return ler_arquivo(saida_app()).find(esperado) != std::string::npos;
        })) << ler_arquivo(saida_app());
        if (janela) pedir_fechamento(janela);
        EXPECT_TRUE(esperar_ate([] { return janela_visivel() == 0; }));
    }
}

TEST_F(Janela, AbrirUmProgramaInstaladoDeixaAJanelaEscondida) {
    // NUVRA_APPS_LOCAL puts the programs root in the data folder.
    fs::path programa_instalado = pasta / "dados/Nuvra/apps/editor";
    fs::path marca = pasta / "editor-rodou";
    fs::create_directories(programa_instalado / "1.0");
    std::ofstream(programa_instalado / "atual.json") << R"({"versao":"1.0","exe":"editor.sh"})";
    std::ofstream(programa_instalado / "1.0/editor.sh")
        << "#!/bin/sh\ntouch " << citar(marca.string()) << "\n";
    fs::permissions(programa_instalado / "1.0/editor.sh", fs::perms::owner_all);

    iniciar_app({"--bandeja"});
    std::string saida;
    EXPECT_EQ(lancar_de_novo({"--abrir", "editor"}, saida), 0);
    EXPECT_TRUE(esperar_ate([&] { return fs::exists(marca); }));
    EXPECT_EQ(janela_visivel(), 0u);
    EXPECT_EQ(ler_arquivo(saida_app()).find("PEDIDO"), std::string::npos);
}

TEST_F(Janela, OItemDaBandejaMostraAJanelaEFecharEncerraComZero) {
    iniciar_app({"--bandeja"});
    ASSERT_TRUE(esperar_ate([&] { return !item_registrado().empty(); }));
    std::string item = item_registrado();

    auto dica = gdbus(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get",
                      "org.kde.StatusNotifierItem ToolTip");
    EXPECT_NE(dica.find("'Nuvra Dorvi'"), std::string::npos) << dica;
    auto icone = gdbus(item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get",
                       "org.kde.StatusNotifierItem IconPixmap");
    EXPECT_NE(icone.find("(32, 32, [byte"), std::string::npos) << icone.substr(0, 200);

    // A watcher that comes later (a panel restarting) gets the item registered again.
    parar_ja(observador);
    iniciar_observador();
    EXPECT_TRUE(esperar_ate([&] { return item_registrado() == item; }));

    gdbus(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", "0 0");
    EXPECT_TRUE(esperar_ate([] { return janela_visivel() != 0; }));

    auto menu = gdbus(item, "/MenuBar", "com.canonical.dbusmenu.GetLayout", "0 -1 '[]'");
    std::smatch abrir, fechar;
    ASSERT_TRUE(std::regex_search(menu, abrir,
                                  std::regex("\\((\\d+), \\{'label': <'Abrir o Nuvra Dorvi'>")))
        << menu;
    ASSERT_TRUE(std::regex_search(menu, fechar, std::regex("\\((\\d+), \\{'label': <'Fechar'>")))
        << menu;
    EXPECT_LT(abrir.position(), fechar.position());

    gdbus(item, "/MenuBar", "com.canonical.dbusmenu.Event", fechar[1].str() + " clicked '<0>' 0");
    EXPECT_EQ(codigo_de_saida(app), 0);
}

TEST_F(Janela, APaginaSoAlcancaOsComandosEObedeceAPolitica) {
    iniciar_app({"--bandeja"});
    auto r = relatorio_da_pagina();
    EXPECT_FALSE(r["inline_rodou"]);
    EXPECT_TRUE(r["violacao"]);
    EXPECT_EQ(r["csp"], politica);
    EXPECT_EQ(r["tipo"], "text/html");

    ASSERT_TRUE(r.contains("estado")) << r.dump();
    EXPECT_EQ(r["estado"]["versao"], nuvra::config::versao_dorvi);
    std::vector<std::string> chaves;
    for (const auto& [chave, _] : r["estado"].items())
        chaves.push_back(chave);
    EXPECT_EQ(chaves, (std::vector<std::string>{"conta", "versao", "servidor"}));

    for (const auto& [nome, rejeicao] : r["desconhecidos"].items())
        EXPECT_EQ(rejeicao, "comando não encontrado: " + nome);
    // A refused call rejects with the text itself, never an Error object.
    EXPECT_EQ(r["abrir_sem_id"], "string");

    EXPECT_TRUE(esperar_ate([&] {
        return ler_arquivo(saida_app()).find("AINDA dorvi://localhost/") != std::string::npos;
    })) << ler_arquivo(saida_app());
}

TEST_F(Janela, SemBarramentoDeSessaoOAppRodaSozinhoESemBandeja) {
    auto variaveis = ambiente();
    variaveis["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (pasta / "sem-barramento").string();
    app = lancar({programa}, variaveis, saida_app());
    EXPECT_TRUE(esperar_ate([] { return janela_visivel() != 0; })) << ler_arquivo(saida_app());
    EXPECT_FALSE(app.esperar_por(0ms)) << ler_arquivo(saida_app());
    EXPECT_EQ(item_registrado(), "");
}

TEST_F(Janela, SemTelaOInicioFalhaComOTextoDeErro) {
    auto variaveis = ambiente();
    variaveis["DISPLAY"] = ":999";
    app = lancar({programa}, variaveis, saida_app());
    EXPECT_EQ(codigo_de_saida(app), 1);
    EXPECT_EQ(ler_arquivo(saida_app()),
              "erro ao iniciar o Nuvra Dorvi: não foi possível abrir a tela :999\n");
}

}  // namespace
