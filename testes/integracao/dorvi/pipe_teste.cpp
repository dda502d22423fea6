/*
 * Tests the client side of enviar_pedido against a ServicoFalso that listens on a socket in a
 * temporary folder, with NUVRA_DORVI_PIPE pointing the client at it. The tests check how each raw
 * reply is turned into a value or an error text, the exact bytes a request is sent as, a write
 * that fails because the peer closed, and giving up when nothing listens.
 */
#include <gtest/gtest.h>

#include <string>

#include "apoio_integracao.h"
#include "comum/protocolo.h"
#include "dorvi/src/pedido.h"
#include "testes/apoio/caixa.h"

namespace nuvra::dorvi {
namespace {

using teste::ServicoFalso;

// Field order matters: socket is built from pasta, and pipe from socket, so they must stay
// declared in this order.
class ClientePipe : public ::testing::Test {
  protected:
    nuvra::teste::Caixa pasta;
    std::filesystem::path socket = pasta / "servico.sock";
    nuvra::teste::Variavel pipe{"NUVRA_DORVI_PIPE", socket.string()};
};

TEST_F(ClientePipe, RespostasDoServicoComoOClienteAsLe) {
    // The reply table: only the first line is read, spaces around the JSON are allowed, and ok
    // must be the boolean true. Otherwise a string erro is passed on as it is, and a reply that
    // parses but has no usable error becomes "Erro no serviço.". Text that does not parse, or has
    // anything after the object, becomes "Resposta inválida do serviço.". A byte that is not UTF-8
    // yields the reader's own error text.
    const struct {
        std::string resposta;
        Resultado<nlohmann::json> esperado;
    } casos[] = {
        {"{\"ok\":true,\"resultado\":{\"versao\":\"1.0\"}}\n", nlohmann::json{{"versao", "1.0"}}},
        {"{\"ok\":true}\n", nlohmann::json(nullptr)},
        {"  {\"resultado\":3 , \"ok\" : true}  \n", nlohmann::json(3)},
        {"{\"ok\":true,\"resultado\":1}", nlohmann::json(1)},  // no line feed, then the end
        {"{\"ok\":true,\"resultado\":1}\n{\"ok\":false}\n", nlohmann::json(1)},
        {"{\"erro\":\"Programa não instalado.\",\"ok\":false}\n", falha("Programa não instalado.")},
        {"{\"ok\":\"true\",\"erro\":\"recusado\"}\n", falha("recusado")},
        {"{\"ok\":1}\n", falha("Erro no serviço.")},
        {"{\"ok\":\"true\"}\n", falha("Erro no serviço.")},
        {"{\"ok\":false,\"erro\":5}\n", falha("Erro no serviço.")},
        {"[true]\n", falha("Erro no serviço.")},
        {"\"ok\"\n", falha("Erro no serviço.")},
        {"", falha("Resposta inválida do serviço.")},
        {"{\"ok\":true} x\n", falha("Resposta inválida do serviço.")},
        {"não é json\n", falha("Resposta inválida do serviço.")},
        {"{\"ok\":true,\"resultado\":\"\xff\"}\n", falha("stream did not contain valid UTF-8")},
    };
    for (const auto& caso : casos) {
        // Each case gets a new listener that gives back that case's reply. The lambda holds caso
        // by reference, which stays valid because servico is destroyed before the loop moves on.
        ServicoFalso servico(socket, [&](const std::string&) { return caso.resposta; });
        EXPECT_EQ(enviar_pedido(Voltar{"app"}), caso.esperado) << caso.resposta;
    }
}

TEST_F(ClientePipe, PedidoViajaComoUmaLinhaComChavesOrdenadas) {
    ServicoFalso servico(socket, [](const std::string&) { return "{\"ok\":true}\n"; });
    // Backslashes, quotes, a newline, a tab, a control byte and a non-ASCII letter all have to be
    // escaped so the request stays one line.
    const std::string estranho = "C:\\Program Files\\\"a\"\n\t\x01é";
    ASSERT_TRUE(enviar_pedido(Instalar{estranho, "s", "app", "/tmp/x.zip"}));
    const auto pedidos = servico.pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    const auto& linha = pedidos[0];
    // The only line feed is the terminator, so an embedded newline in the manifest cannot split
    // the request.
    EXPECT_EQ(linha.find('\n'), linha.size() - 1);
    EXPECT_TRUE(
        linha.starts_with(R"({"arquivo":"/tmp/x.zip","assinatura":"s","id":"app","manifesto":)"))
        << linha;
    // Parsing the line back gives the original text unchanged.
    EXPECT_EQ(nlohmann::json::parse(linha)["manifesto"], estranho);
}

TEST_F(ClientePipe, ServicoQueFechaSemLerFazAEscritaFalharComOTextoDoSistema) {
    // The peer closes at once; a request far larger than the socket's buffers cannot go out.
    ServicoFalso servico(
        socket, [](const std::string&) { return ""; }, false);
    // 32 << 20 is 33,554,432 bytes of manifest, far beyond what the socket can buffer once the
    // peer has gone.
    auto r = enviar_pedido(Instalar{.manifesto = std::string(32 << 20, 'm')});
    ASSERT_FALSE(r);
    // On Linux, 32 is a broken pipe and 104 a connection reset; which one appears depends on
    // timing.
    EXPECT_TRUE(r.error().ends_with("(os error 32)") || r.error().ends_with("(os error 104)"))
        << r.error();
}

TEST_F(ClientePipe, SemServicoDesisteDepoisDasTentativas) {
    // No ServicoFalso is created, so nothing listens at the socket.
    EXPECT_EQ(enviar_pedido(Desinstalar{"app"}), falha(std::string(texto_servico_parado)));
}

}  // namespace
}  // namespace nuvra::dorvi
