// The listener over Winsock, reached by a plain client socket on 127.0.0.1.
#include <gtest/gtest.h>

#include <winsock2.h>

#include <array>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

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
    std::array<char, 64> buffer{};
    // Nothing has come yet: the receive does not wait for it.
    auto vazio = conexao->receber(buffer);
    ASSERT_TRUE(vazio) << vazio.error();
    EXPECT_FALSE(*vazio);

    ASSERT_EQ(::send(cliente, "GET /retorno\r\n", 14, 0), 14);
    const ConexaoLoopback* conexoes[] = {&*conexao};
    ASSERT_TRUE(escuta->esperar(conexoes, 5s));
    auto recebido = conexao->receber(buffer);
    ASSERT_TRUE(recebido) << recebido.error();
    ASSERT_TRUE(*recebido);
    EXPECT_EQ(std::string_view(buffer.data(), **recebido), "GET /retorno\r\n");
    ASSERT_TRUE(conexao->enviar("HTTP/1.1 200 OK\r\n"));
    ::shutdown(cliente, SD_SEND);
    ASSERT_TRUE(escuta->esperar(conexoes, 5s));
    auto fim = conexao->receber(buffer);
    ASSERT_TRUE(fim) << fim.error();
    EXPECT_EQ(*fim, std::optional<std::size_t>(0));
    ::closesocket(cliente);
}

// The wait ends for the one connection that speaks among silent ones, and for a connection
// waiting to be taken, however many are open.
TEST(EscutaLoopbackWindows, EsperaAcordaPorQualquerConexao) {
    auto escuta = EscutaLoopback::abrir_loopback();
    ASSERT_TRUE(escuta) << escuta.error();
    ASSERT_TRUE(escuta->nao_bloquear());
    std::vector<SOCKET> clientes;
    std::vector<ConexaoLoopback> conexoes;
    for (int i = 0; i < 70; ++i) {
        clientes.push_back(conectar(escuta->porta()));
        auto conexao = aceitar_quando_vier(*escuta);
        ASSERT_TRUE(conexao);
        conexoes.push_back(std::move(*conexao));
    }
    std::vector<const ConexaoLoopback*> todas;
    for (const auto& conexao : conexoes)
        todas.push_back(&conexao);

    ASSERT_EQ(::send(clientes[63], "x", 1, 0), 1);
    std::array<char, 8> buffer{};
    std::optional<std::size_t> recebido;
    // Bounded in count: the byte is on its way over loopback.
    for (int i = 0; i < 100 && !recebido; ++i) {
        ASSERT_TRUE(escuta->esperar(todas, 5s));
        auto r = conexoes[63].receber(buffer);
        ASSERT_TRUE(r) << r.error();
        recebido = *r;
    }
    EXPECT_EQ(recebido, std::optional<std::size_t>(1));

    SOCKET outro = conectar(escuta->porta());
    EXPECT_TRUE(aceitar_quando_vier(*escuta));
    for (SOCKET s : clientes)
        ::closesocket(s);
    ::closesocket(outro);
}

}  // namespace
}  // namespace nuvra::plataforma
