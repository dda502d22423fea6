// The socket server in-process: clients that connect and then hold back keep nobody else from
// the service, and a stop ends it whatever they do. The bound on a connection is long here, so
// nothing below is served by waiting it out.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "apoio.h"
#include "comum/protocolo.h"
#include "plataforma/socket_local.h"
#include "servico/src/servidor.h"

namespace nuvra::teste {
namespace {

const std::string ping = "{\"op\":\"ping\"}\n";
const std::string pong =
    "{\"ok\":true,\"resultado\":{\"versao\":\"" + std::string(versao_servico) + "\"}}\n";
// Only a guard against a test that would otherwise hang: no outcome depends on it.
constexpr auto guarda = std::chrono::seconds(60);

std::string ler_tudo(plataforma::ConexaoLocal& c) {
    c.definir_prazo(std::chrono::steady_clock::now() + guarda);
    std::string r;
    char b[512];
    for (;;) {
        auto n = c.ler(b, sizeof b);
        if (!n || *n == 0) return r;
        r.append(b, *n);
    }
}

// One exchange on a connection of its own, its wait for the reply guarded.
std::string trocar_com_guarda(const fs::path& socket, const std::string& bytes) {
    auto c = conectar(socket);
    if (!c) return "sem conexão";
    if (!c->escrever(bytes)) return "escrita falhou";
    return ler_tudo(*c);
}

class ServidorEmProcesso : public ::testing::Test {
  protected:
    Caixa caixa;
    servico::OpcoesServidor opcoes{caixa / "s.sock", std::chrono::minutes(10)};
    servico::Raizes raizes{caixa / "programas", {}, std::nullopt};
    std::atomic<bool> parar{false};
    plataforma::Despertador despertador;
    std::future<void> servidor;

    void SetUp() override {
        setenv("ProgramData", (caixa / "dados").c_str(), 1);
        servidor = std::async(std::launch::async,
                              [this] { servico::servir_pipe(raizes, parar, despertador, opcoes); });
        ASSERT_EQ(trocar_com_guarda(opcoes.socket, ping), pong);
    }
    // As the service's stop does it.
    void parar_servidor() {
        parar.exchange(true);
        despertador.despertar();
    }
    bool terminou() { return servidor.wait_for(guarda) == std::future_status::ready; }
    void TearDown() override {
        if (!servidor.valid()) return;
        parar_servidor();
        // A server that never ends fails the test instead of hanging the run.
        if (!terminou()) {
            ADD_FAILURE() << "o servidor não terminou";
            std::_Exit(1);
        }
    }
};

// Clients that connect and hold back their request, in the ways a local process can.
struct Retido {
    const char* caso;
    int conexoes;
    const char* enviado;
};
const Retido retidos[] = {
    {"calado", 1, ""},
    {"metade de um pedido", 1, "{\"op\":\"pi"},
    {"muitos calados, como um processo que conecta sem parar", 100, ""},
};

TEST_F(ServidorEmProcesso, ClienteRetidoNaoPrendeOsOutros) {
    for (const auto& r : retidos) {
        SCOPED_TRACE(r.caso);
        std::vector<plataforma::ConexaoLocal> presos;
        for (int i = 0; i < r.conexoes; ++i) {
            auto c = conectar(opcoes.socket);
            ASSERT_TRUE(c.has_value());
            ASSERT_TRUE(c->escrever(r.enviado).has_value());
            presos.push_back(std::move(*c));
        }
        EXPECT_EQ(trocar_com_guarda(opcoes.socket, ping), pong);
    }
}

// A byte at a time, each in time for nothing but the next: the bound counts from the connect.
TEST(Servidor, ClienteQuePingaBytesTemUmPrazoSo) {
    Caixa caixa;
    setenv("ProgramData", (caixa / "dados").c_str(), 1);
    const servico::OpcoesServidor opcoes{caixa / "s.sock", std::chrono::milliseconds(300)};
    const servico::Raizes raizes{caixa / "programas", {}, std::nullopt};
    std::atomic<bool> parar{false};
    plataforma::Despertador despertador;
    auto servidor = std::async(std::launch::async,
                               [&] { servico::servir_pipe(raizes, parar, despertador, opcoes); });
    auto gotejando = conectar(caixa / "s.sock");
    ASSERT_TRUE(gotejando.has_value());
    std::string resposta;
    for (int i = 0; i < 600 && resposta.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        (void)gotejando->escrever(" ");
        gotejando->definir_prazo(std::chrono::steady_clock::now());
        char b[256];
        while (auto n = gotejando->ler(b, sizeof b)) {
            if (*n == 0) break;
            resposta.append(b, *n);
        }
    }
    EXPECT_EQ(resposta, falha("pedido inválido"));
    parar.exchange(true);
    despertador.despertar();
    servidor.get();
}

TEST_F(ServidorEmProcesso, VariosEsperandoCadaUmRecebeASuaResposta) {
    std::vector<plataforma::ConexaoLocal> clientes;
    for (const std::string linha : {"{\"op\":\"ping\"}\n", "x\n", "{\"op\":\"ping\"}\n"}) {
        auto c = conectar(opcoes.socket);
        ASSERT_TRUE(c.has_value());
        ASSERT_TRUE(c->escrever(linha).has_value());
        clientes.push_back(std::move(*c));
    }
    EXPECT_EQ(ler_tudo(clientes[0]), pong);
    EXPECT_EQ(ler_tudo(clientes[1]), falha("pedido inválido"));
    EXPECT_EQ(ler_tudo(clientes[2]), pong);
}

TEST_F(ServidorEmProcesso, ParadaComClientesRetidosTerminaOLaco) {
    std::vector<plataforma::ConexaoLocal> presos;
    for (const std::string enviado : {"", "{\"op\":"}) {
        auto c = conectar(opcoes.socket);
        ASSERT_TRUE(c.has_value());
        ASSERT_TRUE(c->escrever(enviado).has_value());
        presos.push_back(std::move(*c));
    }
    // Taken by the server before the stop, so it is not just left in the kernel's queue.
    EXPECT_EQ(trocar_com_guarda(opcoes.socket, ping), pong);
    parar_servidor();
    ASSERT_TRUE(terminou());
    // They were never answered; the stop closed them.
    for (auto& c : presos)
        EXPECT_EQ(ler_tudo(c), "");
}

TEST_F(ServidorEmProcesso, ParadaAntesDeOServidorEsperarNaoSePerde) {
    parar_servidor();
    ASSERT_TRUE(terminou());
}

}  // namespace
}  // namespace nuvra::teste
