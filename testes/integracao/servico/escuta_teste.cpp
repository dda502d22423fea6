// The listening side on its own: it never refuses a client, reads the waiting ones' lines as
// they come, and a stop wakes it.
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

// Long enough that no outcome below depends on it.
constexpr auto prazo = std::chrono::minutes(10);

// The outcome of one connection attempt that never waits: 0, or the error a client meets.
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

plataforma::EscutaLocal abrir(const fs::path& socket) {
    auto aberta = plataforma::EscutaLocal::abrir(socket);
    if (!aberta) {
        ADD_FAILURE() << aberta.error();
        std::abort();
    }
    return std::move(*aberta);
}

std::string linha_de(plataforma::EscutaLocal& escuta, const plataforma::Despertador& d,
                     std::size_t limite = 1 << 20) {
    auto pedido = escuta.proximo_pedido(d, limite, prazo);
    if (!pedido || !*pedido) return "<nenhum pedido>";
    if (!(*pedido)->linha) return "<erro: " + (*pedido)->linha.error() + ">";
    return *(*pedido)->linha;
}

// Newcomers are never refused while others wait, and lines are taken in the order the
// connections came, whichever was written first.
TEST(Escuta, NinguemERecusadoEAOrdemEADeChegada) {
    Caixa caixa;
    const auto socket = caixa / "s.sock";
    auto escuta = abrir(socket);
    plataforma::Despertador despertador;
    std::vector<plataforma::ConexaoLocal> clientes;
    for (int i = 0; i < 3; ++i) {
        auto c = plataforma::conectar_local(socket);
        ASSERT_TRUE(c.has_value()) << c.error();
        clientes.push_back(std::move(*c));
    }
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(tentar(socket), 0);
    for (int i = 2; i >= 0; --i)
        ASSERT_TRUE(clientes[i].escrever(std::to_string(i) + "\n").has_value());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(linha_de(escuta, despertador), std::to_string(i) + "\n");
    EXPECT_TRUE(escuta.admitir_novas());
}

// Where a request line ends.
TEST(Escuta, LinhaDoPedido) {
    const struct {
        const char* caso;
        std::string enviado;
        bool fecha;
        std::size_t limite;
        std::string linha;
    } casos[] = {
        {"o que vem depois da quebra fica de fora", "ab\ncd\n", false, 100, "ab\n"},
        {"o fim do envio encerra a linha", "abc", true, 100, "abc"},
        {"nada antes do fim", "", true, 100, ""},
        {"o limite encerra a linha", "abcdef", false, 4, "abcd"},
        {"a quebra logo depois do limite fica de fora", "abcd\n", false, 4, "abcd"},
    };
    Caixa caixa;
    const auto socket = caixa / "s.sock";
    auto escuta = abrir(socket);
    plataforma::Despertador despertador;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        auto cliente = plataforma::conectar_local(socket);
        ASSERT_TRUE(cliente.has_value());
        ASSERT_TRUE(cliente->escrever(c.enviado).has_value());
        if (c.fecha) cliente->encerrar_envio();
        EXPECT_EQ(linha_de(escuta, despertador, c.limite), c.linha);
    }
}

// A stop rung before the wait, or while clients hold back their lines, is seen at once.
TEST(Escuta, DespertadorTerminaAEspera) {
    Caixa caixa;
    const auto socket = caixa / "s.sock";
    auto escuta = abrir(socket);
    auto calado = plataforma::conectar_local(socket);
    ASSERT_TRUE(calado.has_value());
    plataforma::Despertador despertador;
    std::thread tocar([&] { despertador.despertar(); });
    auto pedido = escuta.proximo_pedido(despertador, 100, prazo);
    tocar.join();
    ASSERT_TRUE(pedido.has_value()) << pedido.error();
    EXPECT_FALSE(pedido->has_value());
    // It stays rung.
    pedido = escuta.proximo_pedido(despertador, 100, prazo);
    ASSERT_TRUE(pedido.has_value());
    EXPECT_FALSE(pedido->has_value());
}

// After a stop nobody new is taken and nothing more is read, but every connection whose line
// was read in full before it is still handed over, in the order they came; then nothing.
TEST(Escuta, ParadaEntregaOQueJaFoiLido) {
    Caixa caixa;
    const auto socket = caixa / "s.sock";
    auto escuta = abrir(socket);
    plataforma::Despertador despertador;
    std::vector<plataforma::ConexaoLocal> clientes;
    for (const std::string enviado : {"a\n", "b\n", "meia "}) {
        auto c = plataforma::conectar_local(socket);
        ASSERT_TRUE(c.has_value());
        ASSERT_TRUE(c->escrever(enviado).has_value());
        clientes.push_back(std::move(*c));
    }
    // All three are taken and read together; the first is handed over.
    EXPECT_EQ(linha_de(escuta, despertador), "a\n");
    despertador.despertar();
    ASSERT_TRUE(clientes[2].escrever("linha\n").has_value());
    auto depois = plataforma::conectar_local(socket);
    ASSERT_TRUE(depois.has_value());
    ASSERT_TRUE(depois->escrever("d\n").has_value());
    EXPECT_EQ(linha_de(escuta, despertador), "b\n");
    EXPECT_EQ(linha_de(escuta, despertador), "<nenhum pedido>");
}

TEST(Escuta, AbrirTiraSocketVelhoDeOutraExecucao) {
    Caixa caixa;
    const auto socket = caixa / "s.sock";
    { auto velha = abrir(socket); }
    ASSERT_TRUE(fs::is_socket(socket));
    auto escuta = abrir(socket);
    plataforma::Despertador despertador;
    auto cliente = plataforma::conectar_local(socket);
    ASSERT_TRUE(cliente.has_value());
    ASSERT_TRUE(cliente->escrever("oi\n").has_value());
    EXPECT_EQ(linha_de(escuta, despertador), "oi\n");
}

}  // namespace
}  // namespace nuvra::teste
