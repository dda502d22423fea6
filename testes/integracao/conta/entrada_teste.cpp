#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "apoio_conta.h"
#include "comum/json_texto.h"
#include "dorvi/src/conta.h"
#include "dorvi/src/conta_retorno.h"
#include "testes/apoio/caixa.h"

namespace nuvra::dorvi::teste {
namespace {

using nuvra::teste::Variavel;

constexpr std::string_view texto_recusou = "O servidor recusou o login. Tente de novo.";
constexpr std::string_view texto_inesperada = "Resposta inesperada do servidor.";
const nlohmann::json conta_padrao = {
    {"id", "u-1"}, {"nome", "Usuária de Teste"}, {"email", "teste@exemplo.com"}};
const std::string resultado_padrao =
    R"({"tipo":"pronto","conta":{"id":"u-1","nome":"Usuária de Teste","email":"teste@exemplo.com"}})";

struct Retorno {
    int porta = 0;
    std::string estado;
};

Retorno do_endereco(const std::string& url) {
    return {std::stoi(std::string(*parametro_da_consulta(url, "porta"))),
            std::string(*parametro_da_consulta(url, "estado"))};
}

class Entrada : public ::testing::Test {
  protected:
    void SetUp() override { sair_local(); }
    void TearDown() override { sair_local(); }

    std::filesystem::path caminho_conta() const { return dados_ / "Nuvra" / "conta.json"; }
    nlohmann::json conta_no_estado() {
        auto r = chamar(app_, "estado");
        EXPECT_TRUE(r) << r.error();
        return nlohmann::json::parse(*r).at("conta");
    }
    // The browser goes to the login page and lands on the listener through the redirect.
    void navegar_normalmente() {
        app_.navegador = [this](const std::string& url) { pagina_ = seguir(url); };
    }
    void entrar_com_sucesso() {
        navegar_normalmente();
        auto r = chamar(app_, "entrar");
        ASSERT_TRUE(r) << r.error();
        ASSERT_EQ(*r, resultado_padrao);
    }

    nuvra::teste::Caixa dados_;
    Variavel xdg_{"XDG_DATA_HOME", dados_.raiz().string()};
    ServidorConta servidor_;
    Variavel endereco_{"NUVRA_DORVI_SERVIDOR", servidor_.endereco()};
    Variavel computador_{"COMPUTERNAME", "PC de Teste"};
    AppComNavegador app_;
    Pagina pagina_;
};

TEST_F(Entrada, CompletaGuardaOTokenEEstadoMostraAConta) {
    ASSERT_EQ(conta_no_estado(), nullptr);
    entrar_com_sucesso();

    EXPECT_EQ(pagina_.status, 200);
    EXPECT_EQ(pagina_.corpo, pagina_pronto);
    EXPECT_EQ(app_.janelas_mostradas, 1);
    const auto registro = servidor_.registro();
    ASSERT_EQ(registro["tokens"].size(), 1u);
    const std::string token = registro["tokens"][0];
    EXPECT_EQ(segredo_no_chaveiro(), token);
    EXPECT_EQ(conta_no_estado(), conta_padrao);

    // The request: compact JSON, keys in ascending order, the computer's name, and a machine
    // identifier that is not the system's own.
    const auto& pedido = registro["dispositivo"][0];
    EXPECT_EQ(pedido["tipo"], "application/json");
    const std::string corpo = pedido["corpo"];
    const auto valor = nlohmann::json::parse(corpo);
    EXPECT_EQ(corpo, valor.dump());
    EXPECT_EQ(valor.size(), 3u);
    EXPECT_EQ(valor["nome"], "PC de Teste");
    std::string maquina = valor["maquina"];
    std::ifstream id_sistema("/etc/machine-id");
    std::string id((std::istreambuf_iterator<char>(id_sistema)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(maquina.empty());
    if (!id.empty()) {
        EXPECT_EQ(id.find(maquina), std::string::npos);
    }

    // The kept account: owner-only, and never the token.
    struct stat info {};
    ASSERT_EQ(stat(caminho_conta().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream arquivo(caminho_conta());
    std::string conteudo((std::istreambuf_iterator<char>(arquivo)),
                         std::istreambuf_iterator<char>());
    EXPECT_EQ(conteudo.find(token), std::string::npos);
}

TEST_F(Entrada, DuasVezesDeixaUmItemComONovoToken) {
    guardar_com_secret_tool("de outro programa");
    entrar_com_sucesso();
    // A code with a percent-escape and a plus reaches the server undecoded, or it is refused.
    servidor_.ajustar({{"sufixo_codigo", "%2B+%20x"}});
    entrar_com_sucesso();

    const auto registro = servidor_.registro();
    ASSERT_EQ(registro["tokens"].size(), 2u) << registro.dump();
    EXPECT_EQ(itens_no_chaveiro(), 1);
    EXPECT_EQ(segredo_no_chaveiro(), registro["tokens"][1]);
    const auto primeiro =
        nlohmann::json::parse(registro["dispositivo"][0]["corpo"].get<std::string>());
    const auto segundo =
        nlohmann::json::parse(registro["dispositivo"][1]["corpo"].get<std::string>());
    EXPECT_EQ(primeiro["maquina"], segundo["maquina"]);
    EXPECT_TRUE(segundo["codigo"].get<std::string>().ends_with("%2B+%20x"));
}

TEST_F(Entrada, RetornosQueNaoServemNaoEncerramAEspera) {
    std::vector<std::string> respostas;
    app_.navegador = [&](const std::string& url) {
        const auto [porta, estado] = do_endereco(url);
        std::string outro = estado;
        outro[5] = outro[5] == '0' ? '1' : '0';
        std::string maiusculo = estado;
        for (char& c : maiusculo)
            c = static_cast<char>(std::toupper(c));
        const std::string pedidos[] = {
            "GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
            "GET /retorno?estado=" + outro + "&codigo=x HTTP/1.1\r\n\r\n",
            "GET /retorno?estado=" + maiusculo + "&codigo=x HTTP/1.1\r\n\r\n",
            "GET /retorno?codigo=x HTTP/1.1\r\n\r\n",
            "GET /retorno?estado=" + estado + " HTTP/1.1\r\n\r\n",
            "",  // sends nothing: answered after the read time-out
        };
        for (const auto& pedido : pedidos)
            respostas.push_back(pedido_cru(porta, pedido));
        pagina_ = seguir(url);
    };
    auto resultado = esperar_retorno_do_login(app_);
    ASSERT_TRUE(resultado) << resultado.error();
    EXPECT_EQ(texto_json(escrever_resultado_entrada(*resultado)), resultado_padrao);
    EXPECT_EQ(pagina_.corpo, pagina_pronto);
    ASSERT_EQ(respostas.size(), 6u);
    for (const auto& resposta : respostas)
        EXPECT_EQ(resposta, resposta_nao_encontrado);
}

TEST_F(Entrada, SemRetornoAteOPrazoDesiste) {
    auto resultado = esperar_retorno_do_login(app_, std::chrono::milliseconds(300));
    ASSERT_FALSE(resultado);
    EXPECT_EQ(resultado.error(), "O login demorou demais. Tente de novo.");

    app_.falha_ao_abrir = "Operation not supported";
    resultado = esperar_retorno_do_login(app_);
    ASSERT_FALSE(resultado);
    EXPECT_EQ(resultado.error(), "Operation not supported");
    EXPECT_EQ(segredo_no_chaveiro(), "");
}

TEST_F(Entrada, FalhasDoServidor) {
    const int fechada = porta_fechada();
    struct Caso {
        const char* nome;
        nlohmann::json ajuste;
        bool inacessivel;
        bool entrada_anterior;
        std::optional<std::string_view> texto;  // none: the reader's own text
        bool token_guardado;
    };
    const Caso casos[] = {
        {"status 500", {{"status", 500}}, false, false, texto_recusou, false},
        {"inacessível", nlohmann::json::object(), true, false, texto_recusou, false},
        {"dispositivo número",
         {{"corpo", R"({"dispositivo":42,"conta":{"id":"a","nome":"b","email":"c"}})"}},
         false,
         false,
         texto_inesperada,
         false},
        {"sem dispositivo",
         {{"corpo", R"({"conta":{"id":"a","nome":"b","email":"c"}})"}},
         false,
         false,
         texto_inesperada,
         false},
        {"não é JSON",
         {{"corpo", R"({"dispositivo":"t-segredo" x)"}},
         false,
         false,
         std::nullopt,
         false},
        // Far past any real answer: refused as it is announced, never held.
        {"resposta além do limite",
         {{"corpo", R"({"dispositivo":"t-grande","conta":{"id":"a","nome":"b","email":"c"}})" +
                        std::string(maior_resposta_entrada, ' ')}},
         false,
         false,
         texto_recusou,
         false},
        {"conta sem email",
         {{"corpo", R"({"dispositivo":"t-novo","conta":{"id":"a","nome":"b"}})"}},
         false,
         true,
         std::nullopt,
         true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        sair_local();
        if (c.entrada_anterior) entrar_com_sucesso();
        servidor_.ajustar(c.ajuste);
        std::optional<Variavel> endereco;
        if (c.inacessivel) {
            endereco.emplace("NUVRA_DORVI_SERVIDOR", "http://127.0.0.1:" + std::to_string(fechada));
            // Nothing serves the login page: the browser comes back on its own.
            app_.navegador = [&](const std::string& url) {
                const auto [porta, estado] = do_endereco(url);
                pedido_cru(porta, "GET /retorno?estado=" + estado + "&codigo=c HTTP/1.1\r\n\r\n");
            };
        } else {
            navegar_normalmente();
        }
        const int janelas = app_.janelas_mostradas;
        auto r = chamar(app_, "entrar");
        ASSERT_FALSE(r);
        if (c.texto) {
            EXPECT_EQ(r.error(), *c.texto);
        } else {
            EXPECT_FALSE(r.error().empty());
            EXPECT_NE(r.error(), texto_recusou);
            EXPECT_NE(r.error(), texto_inesperada);
            EXPECT_EQ(r.error().find("t-segredo"), std::string::npos);
        }
        EXPECT_EQ(app_.janelas_mostradas, janelas + 1);
        EXPECT_EQ(segredo_no_chaveiro(), c.token_guardado ? "t-novo" : "");
        EXPECT_EQ(conta_no_estado(), nullptr);
        servidor_.ajustar(nlohmann::json::object());
    }
}

TEST_F(Entrada, SairAvisaOServidorEApagaTudo) {
    entrar_com_sucesso();
    const std::string token = servidor_.registro()["tokens"][0];

    auto r = chamar(app_, "sair");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "null");
    EXPECT_EQ(servidor_.registro()["sair"], nlohmann::json::array({"Bearer " + token}));
    EXPECT_EQ(segredo_no_chaveiro(), "");
    EXPECT_FALSE(std::filesystem::exists(caminho_conta()));
    EXPECT_EQ(conta_no_estado(), nullptr);
}

// The answer to the sign-out is not looked at, so none of its body is taken in: a server that
// answers with a huge body gets to hand over no more than the connection holds.
TEST_F(Entrada, SairNaoLeOCorpoDaResposta) {
    entrar_com_sucesso();
    constexpr std::size_t corpo = 256u << 20;
    servidor_.ajustar({{"corpo_sair", corpo}});
    auto r = chamar(app_, "sair");
    ASSERT_TRUE(r) << r.error();
    const auto registro = servidor_.registro();
    EXPECT_EQ(registro["sair"].size(), 1u);
    EXPECT_LT(registro["sair_enviado"].get<std::size_t>(), corpo);
    EXPECT_EQ(segredo_no_chaveiro(), "");
}

// A local client that sends a byte now and then must not hold a place at the listener: each
// connection has a bound on its whole time, not on each read, and is answered once that has
// passed while the sign-in still waits; the browser comes back after it.
TEST_F(Entrada, ConexaoQueGotejaNaoPrendeAEscuta) {
    constexpr int bytes_do_gotejador = 600;  // one each 100 ms: a minute
    int enviados = 0;
    std::string resposta_gotejada;
    app_.navegador = [&](const std::string& url) {
        const auto [porta, estado] = do_endereco(url);
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        endereco.sin_port = htons(static_cast<std::uint16_t>(porta));
        ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco), 0);
        std::thread gotejador([&, s] {
            for (; enviados < bytes_do_gotejador; ++enviados) {
                pollfd p{.fd = s, .events = POLLIN, .revents = 0};
                if (poll(&p, 1, 100) != 0) break;  // the listener answered or closed
                if (send(s, "G", 1, MSG_NOSIGNAL) != 1) break;
            }
            char bloco[4096];
            for (ssize_t n; (n = recv(s, bloco, sizeof bloco, 0)) > 0;)
                resposta_gotejada.append(bloco, static_cast<std::size_t>(n));
            close(s);
        });
        gotejador.join();
        pagina_ = seguir(url);
    };
    auto resultado =
        esperar_retorno_do_login(app_, std::chrono::seconds(300), std::chrono::milliseconds(500));
    ASSERT_TRUE(resultado) << resultado.error();
    EXPECT_EQ(pagina_.corpo, pagina_pronto);
    EXPECT_EQ(resposta_gotejada, resposta_nao_encontrado);
    EXPECT_LT(enviados, bytes_do_gotejador);
}

int conectar(int porta) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    endereco.sin_port = htons(static_cast<std::uint16_t>(porta));
    EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco), 0);
    return s;
}

std::string ler_ate_o_fim(int s) {
    std::string lido;
    char bloco[4096];
    for (ssize_t n; (n = recv(s, bloco, sizeof bloco, 0)) > 0;)
        lido.append(bloco, static_cast<std::size_t>(n));
    return lido;
}

// Any local user reaches the listener. Connections that say nothing, each allowed the whole
// sign-in, must not keep the browser waiting: its return is served beside them, and past the
// cap the oldest are answered at once to make room.
TEST_F(Entrada, ConexoesCaladasNaoAtrasamORetorno) {
    constexpr std::size_t caladas = maximo_conexoes_retorno + 36;
    std::vector<int> soquetes;
    std::promise<void> navegou;
    app_.navegador = [&](const std::string& url) {
        const auto [porta, estado] = do_endereco(url);
        for (std::size_t i = 0; i < caladas; ++i)
            soquetes.push_back(conectar(porta));
        pagina_ = seguir(url);
        // Whatever waits still ends now, so a listener that serves one at a time ends too.
        for (int s : soquetes)
            shutdown(s, SHUT_WR);
        navegou.set_value();
    };
    auto resultado =
        esperar_retorno_do_login(app_, std::chrono::seconds(300), std::chrono::seconds(300));
    navegou.get_future().wait();
    ASSERT_TRUE(resultado) << resultado.error();
    EXPECT_EQ(pagina_.corpo, pagina_pronto);
    for (std::size_t i = 0; i < caladas; ++i) {
        const std::string resposta = ler_ate_o_fim(soquetes[i]);
        if (i < caladas - maximo_conexoes_retorno) {
            EXPECT_EQ(resposta, resposta_nao_encontrado) << i;
        }
        close(soquetes[i]);
    }
}

TEST_F(Entrada, SairSemAcessoNaoEnviaNada) {
    nuvra::teste::gravar_arquivo(caminho_conta(), conta_padrao.dump());
    auto r = chamar(app_, "sair");
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(servidor_.registro()["sair"].empty());
    EXPECT_FALSE(std::filesystem::exists(caminho_conta()));
}

TEST_F(Entrada, SairComServidorInacessivelSaiMesmoAssim) {
    entrar_com_sucesso();
    Variavel endereco("NUVRA_DORVI_SERVIDOR",
                      "http://127.0.0.1:" + std::to_string(porta_fechada()));
    auto r = chamar(app_, "sair");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(segredo_no_chaveiro(), "");
    EXPECT_EQ(conta_no_estado(), nullptr);
}

// A sign-in replaces the kept account while `estado` reads it on another thread: every read
// sees one whole account.
TEST_F(Entrada, ContaLidaDuranteTrocaSempreInteira) {
    ASSERT_TRUE(credencial_acesso()->guardar("t-qualquer"));
    const Conta a{"a", "Ana", "a@exemplo.com"}, b{"b", "Bruno", "b@exemplo.com"};
    ASSERT_TRUE(guardar_conta(a));
    std::atomic<bool> parar{false};
    std::thread escritor([&] {
        for (int i = 0; !parar; ++i)
            (void)guardar_conta(i % 2 == 0 ? b : a);
    });
    int inteiras = 0;
    for (int i = 0; i < 200; ++i) {
        auto lida = ler_conta();
        if (lida == a || lida == b) ++inteiras;
    }
    parar = true;
    escritor.join();
    EXPECT_EQ(inteiras, 200);
}

// An entry another program wrote under the same names is the stored access when its secret is
// a text; otherwise there is no access.
TEST_F(Entrada, CredencialDeOutroPrograma) {
    struct Caso {
        std::string segredo;
        std::optional<std::string> acesso;
    };
    const Caso casos[] = {{"abc", "abc"}, {"", ""}, {"\xff\xfe", std::nullopt}};
    for (const auto& c : casos) {
        sair_local();
        guardar_com_secret_tool(c.segredo);
        EXPECT_EQ(ler_acesso(), c.acesso) << c.segredo;
    }
}

}  // namespace
}  // namespace nuvra::dorvi::teste
