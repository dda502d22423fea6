// The listening side on its own: what a client meets while newcomers are refused, and that no
// connection already queued is lost on the way.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "apoio.h"
#include "plataforma/socket_local.h"

namespace nuvra::teste {
namespace {

std::string ler_linha_de(plataforma::ConexaoLocal& c) {
    std::string r;
    char b;
    while (r.empty() || r.back() != '\n') {
        auto n = c.ler(&b, 1);
        if (!n || *n == 0) break;
        r.push_back(b);
    }
    return r;
}

// Each end writes a line the other reads: the connection is alive and joined to that peer.
void conversar(plataforma::ConexaoLocal& servidor, plataforma::ConexaoLocal& cliente,
               const std::string& linha) {
    ASSERT_TRUE(cliente.escrever(linha).has_value());
    EXPECT_EQ(ler_linha_de(servidor), linha);
    ASSERT_TRUE(servidor.escrever(linha).has_value());
    EXPECT_EQ(ler_linha_de(cliente), linha);
}

// The outcome of one connection attempt that never waits: 0, or the error a client meets. A
// queue that is full gives EAGAIN here where a blocking client would wait.
int tentar(const fs::path& socket) {
    sockaddr_un e{};
    e.sun_family = AF_UNIX;
    std::snprintf(e.sun_path, sizeof e.sun_path, "%s", socket.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int r = ::connect(fd, reinterpret_cast<sockaddr*>(&e), sizeof e);
    const int erro = r == 0 ? 0 : errno;
    ::close(fd);
    return erro;
}

void abrir(std::optional<plataforma::EscutaLocal>& escuta, const fs::path& socket) {
    auto aberta = plataforma::EscutaLocal::abrir(socket);
    ASSERT_TRUE(aberta.has_value()) << aberta.error();
    escuta.emplace(std::move(*aberta));
}

// Whatever stands at the refusing file's place: a queued client is served, newcomers are
// refused as when nothing listens, and the socket takes connections again afterwards.
TEST(Escuta, RecusaNovasSemPerderQuemJaEsperava) {
    const struct {
        const char* caso;
        bool arquivo_no_caminho_da_recusa;
    } casos[] = {{"livre", false}, {"ocupado por outro arquivo", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        Sandbox sb;
        const auto socket = sb.raiz / "s.sock";
        const auto alheio = sb.raiz / "s.sock.recusa";
        if (c.arquivo_no_caminho_da_recusa) escrever(alheio, "de outro");
        std::optional<plataforma::EscutaLocal> escuta;
        abrir(escuta, socket);
        ASSERT_TRUE(escuta.has_value());

        auto primeiro = plataforma::conectar_local(socket);
        ASSERT_TRUE(primeiro.has_value());
        auto servido = escuta->aceitar();
        ASSERT_TRUE(servido.has_value());
        // Queued after the accept, before newcomers are refused.
        auto segundo = plataforma::conectar_local(socket);
        ASSERT_TRUE(segundo.has_value());
        escuta->recusar_novas();

        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(tentar(socket), ECONNREFUSED);
        conversar(*servido, *primeiro, "um\n");

        // Served before newcomers are let in, so a stop that comes meanwhile does not drop it.
        auto pendente = escuta->aceitar_pendente();
        ASSERT_TRUE(pendente.has_value());
        EXPECT_FALSE(escuta->aceitar_pendente().has_value());
        conversar(*pendente, *segundo, "dois\n");
        if (!escuta->admitir_novas()) {
            escuta.reset();
            abrir(escuta, socket);
            ASSERT_TRUE(escuta.has_value());
        }

        auto terceiro = plataforma::conectar_local(socket);
        ASSERT_TRUE(terceiro.has_value());
        auto aceito = escuta->aceitar();
        ASSERT_TRUE(aceito.has_value());
        conversar(*aceito, *terceiro, "três\n");
        if (c.arquivo_no_caminho_da_recusa) {
            EXPECT_EQ(ler(alheio), "de outro");
        }
    }
}

TEST(Escuta, RecusaRepetidaEntrePedidos) {
    Sandbox sb;
    const auto socket = sb.raiz / "s.sock";
    auto escuta = plataforma::EscutaLocal::abrir(socket);
    ASSERT_TRUE(escuta.has_value()) << escuta.error();
    for (int pedido = 0; pedido < 3; ++pedido) {
        auto cliente = plataforma::conectar_local(socket);
        ASSERT_TRUE(cliente.has_value()) << pedido;
        auto servido = escuta->aceitar();
        ASSERT_TRUE(servido.has_value());
        escuta->recusar_novas();
        EXPECT_EQ(tentar(socket), ECONNREFUSED) << pedido;
        conversar(*servido, *cliente, "ping\n");
        ASSERT_TRUE(escuta->admitir_novas());
    }
}

TEST(Escuta, AbrirTiraSocketsVelhosDeOutraExecucao) {
    Sandbox sb;
    const auto socket = sb.raiz / "s.sock";
    {
        // A run that ended while it refused newcomers leaves both files swapped.
        auto velha = plataforma::EscutaLocal::abrir(socket);
        ASSERT_TRUE(velha.has_value());
        auto cliente = plataforma::conectar_local(socket);
        auto servido = velha->aceitar();
        velha->recusar_novas();
    }
    auto escuta = plataforma::EscutaLocal::abrir(socket);
    ASSERT_TRUE(escuta.has_value()) << escuta.error();
    auto cliente = plataforma::conectar_local(socket);
    ASSERT_TRUE(cliente.has_value());
    auto aceito = escuta->aceitar();
    ASSERT_TRUE(aceito.has_value());
    escuta->recusar_novas();
    EXPECT_EQ(tentar(socket), ECONNREFUSED);
    EXPECT_TRUE(escuta->admitir_novas());
}

}  // namespace
}  // namespace nuvra::teste
