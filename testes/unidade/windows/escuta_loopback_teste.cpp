// The listener over Winsock, reached by a plain client socket on 127.0.0.1.
#include <gtest/gtest.h>

#include <winsock2.h>

#include <array>
#include <chrono>
#include <thread>

#include "plataforma/escuta_loopback.h"

namespace nuvra::plataforma {
namespace {

using namespace std::chrono_literals;

SOCKET conectar(std::uint16_t porta) {
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    endereco.sin_port = htons(porta);
    EXPECT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco), 0);
    return s;
}

std::optional<ConexaoLoopback> aceitar_quando_vier(EscutaLoopback& escuta) {
    for (int i = 0; i < 500; ++i) {
        auto aceita = escuta.aceitar();
        EXPECT_TRUE(aceita) << aceita.error();
        if (!aceita || *aceita) return aceita ? std::move(*aceita) : std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

TEST(EscutaLoopbackWindows, SemConexaoNaoBloqueiaEDepoisTrocaBytes) {
    auto escuta = EscutaLoopback::abrir_loopback();
    ASSERT_TRUE(escuta) << escuta.error();
    ASSERT_NE(escuta->porta(), 0);
    ASSERT_TRUE(escuta->nao_bloquear());
    auto nada = escuta->aceitar();
    ASSERT_TRUE(nada) << nada.error();
    EXPECT_FALSE(*nada);

    SOCKET cliente = conectar(escuta->porta());
    auto conexao = aceitar_quando_vier(*escuta);
    ASSERT_TRUE(conexao);
    conexao->preparar_leitura(5s);
    ASSERT_EQ(::send(cliente, "GET /retorno\r\n", 14, 0), 14);
    std::array<char, 64> buffer{};
    auto recebido = conexao->receber(buffer);
    ASSERT_TRUE(recebido) << recebido.error();
    EXPECT_EQ(std::string_view(buffer.data(), *recebido), "GET /retorno\r\n");
    ASSERT_TRUE(conexao->enviar("HTTP/1.1 200 OK\r\n"));
    ::shutdown(cliente, SD_SEND);
    EXPECT_EQ(conexao->receber(buffer).value_or(99), 0u);
    ::closesocket(cliente);
}

// A read time-out is a failure of the receive, not an end of stream.
TEST(EscutaLoopbackWindows, TempoDeLeituraEsgotadoEFalha) {
    auto escuta = EscutaLoopback::abrir_loopback();
    ASSERT_TRUE(escuta) << escuta.error();
    ASSERT_TRUE(escuta->nao_bloquear());
    SOCKET cliente = conectar(escuta->porta());
    auto conexao = aceitar_quando_vier(*escuta);
    ASSERT_TRUE(conexao);
    conexao->preparar_leitura(100ms);
    std::array<char, 16> buffer{};
    EXPECT_FALSE(conexao->receber(buffer));
    ::closesocket(cliente);
}

}  // namespace
}  // namespace nuvra::plataforma
