// The socket server in-process, with a short bound on a connection: silent clients, and a stop
// that comes while no socket listens.
#include <gtest/gtest.h>

#include <thread>

#include "apoio.h"
#include "comum/protocolo.h"
#include "plataforma/socket_local.h"
#include "servico/src/servidor.h"

namespace nuvra::teste {
namespace {

const std::string pong =
    "{\"ok\":true,\"resultado\":{\"versao\":\"" + std::string(versao_servico) + "\"}}\n";

std::string ler_tudo(plataforma::ConexaoLocal& c) {
    std::string r;
    char b[512];
    for (;;) {
        auto n = c.ler(b, sizeof b);
        if (!n || *n == 0) return r;
        r.append(b, *n);
    }
}

class ServidorEmProcesso : public ::testing::Test {
  protected:
    Sandbox sb;
    servico::OpcoesServidor opcoes{sb.raiz / "s.sock", std::chrono::milliseconds(1500)};
    servico::Raizes raizes{sb.raiz / "programas", {}, std::nullopt};
    std::atomic<bool> parar{false};
    std::thread servidor;

    void SetUp() override {
        setenv("ProgramData", (sb.raiz / "dados").c_str(), 1);
        servidor = std::thread([this] { servico::servir_pipe(raizes, parar, opcoes); });
        // Idle again once a whole exchange is done.
        ASSERT_EQ(trocar(opcoes.socket, "{\"op\":\"ping\"}\n"), pong);
    }
    void TearDown() override {
        if (servidor.joinable()) {
            parar = true;
            (void)plataforma::conectar_local(opcoes.socket);
            servidor.join();
        }
    }
};

TEST_F(ServidorEmProcesso, ClienteCaladoNaoPrendeOServico) {
    auto calado = conectar(opcoes.socket);
    // Another client gets through once the silent one's bound has passed.
    EXPECT_EQ(trocar(opcoes.socket, "{\"op\":\"ping\"}\n"), pong);
    EXPECT_EQ(ler_tudo(*calado), falha("pedido inválido"));

    // Half a request and then silence: the same.
    auto metade = conectar(opcoes.socket);
    ASSERT_TRUE(metade->escrever("{\"op\":\"pi").has_value());
    EXPECT_EQ(trocar(opcoes.socket, "{\"op\":\"ping\"}\n"), pong);
}

TEST_F(ServidorEmProcesso, ClienteQueNuncaLeNaoPrendeOServico) {
    auto surdo = conectar(opcoes.socket);
    ASSERT_TRUE(surdo->escrever("{\"op\":\"ping\"}\n").has_value());
    EXPECT_EQ(trocar(opcoes.socket, "{\"op\":\"ping\"}\n"), pong);
}

TEST_F(ServidorEmProcesso, ParadaSemNinguemEscutandoAindaTerminaOLaco) {
    auto cliente = conectar(opcoes.socket);
    ASSERT_TRUE(cliente->escrever("{\"op\":").has_value());
    // Once the request is being served, the wake-up is refused.
    esperar_recusa(opcoes.socket);
    parar = true;
    EXPECT_FALSE(plataforma::conectar_local(opcoes.socket).has_value());
    ASSERT_TRUE(cliente->escrever("\"ping\"}\n").has_value());
    EXPECT_EQ(ler_tudo(*cliente), pong);
    // No further connection is needed for the loop to end.
    servidor.join();
}

TEST_F(ServidorEmProcesso, ParadaComOServidorEsperando) {
    // The exchange in SetUp left the server waiting in accept: the stop's wake-up connects, the
    // loop ends, and the wake-up gets no reply.
    parar = true;
    auto despertar = plataforma::conectar_local(opcoes.socket);
    ASSERT_TRUE(despertar.has_value()) << despertar.error();
    servidor.join();
    EXPECT_EQ(ler_tudo(*despertar), "");
}

}  // namespace
}  // namespace nuvra::teste
