// The socket protocol of the real service binary: framing, limits and bad requests.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "apoio.h"
#include "comum/protocolo.h"
#include "plataforma/socket_local.h"
#include "testes/apoio/troca.h"

namespace nuvra::teste {
namespace {

const std::string pong =
    "{\"ok\":true,\"resultado\":{\"versao\":\"" + std::string(versao_servico) + "\"}}\n";
const std::string invalido = falha("pedido inválido");

class Protocolo : public ::testing::Test {
  protected:
    ServicoNaCaixa s;
};

TEST_F(Protocolo, PingEOPrimeiroLinhaDoConsole) {
    EXPECT_EQ(trocar(s.socket, "{\"op\":\"ping\"}\n"), pong);
    EXPECT_EQ(ler_arquivo(s.caixa / "stderr.txt"),
              "[nuvra-dorvi-servico] console; programas em " + s.programas.string() + "\n");
    EXPECT_EQ(fs::status(s.socket).permissions() & fs::perms::all, static_cast<fs::perms>(0666));
    // Console mode writes no log line.
    EXPECT_FALSE(fs::exists(s.dados / "Nuvra" / "servico.log"));
}

TEST_F(Protocolo, CadaLinhaRecebeUmaRespostaEOLacoContinua) {
    const struct {
        std::string pedido, resposta;
    } casos[] = {
        {"{\"op\":\"ping\"}\r\n", pong},
        {"  {\"op\":\"ping\"}  \n", pong},
        // Without a line feed only the end of the stream ends the request; a pipe has none
        // short of closing, so there the server's bound ends it.
        {"[\"ping\"]", s.transporte->encerra_envio() ? pong : invalido},
        {"{\"op\":\"ping\"}\n{\"op\":\"nada\"}\n", pong},
        {"\n", invalido},
        {"", invalido},
        {"{\"op\":\"ping\"} {\"op\":\"ping\"}\n", invalido},
        {"\xef\xbb\xbf{\"op\":\"ping\"}\n", invalido},
        {"{\"op\":\"ping\",\"x\":\"\xff\"}\n", invalido},
        {"{\"op\":\"Ping\"}\n", invalido},
        {"{\"op\":\"voltar\"}\n", invalido},
        {"{\"op\":\"voltar\",\"id\":\"ABC\"}\n", falha("Programa inválido.")},
        {"{\"op\":\"atualizar_dorvi\",\"arquivo\":\"/nao-existe\",\"assinatura\":\"y\"}\n",
         falha("Arquivo não encontrado.")},
    };
    for (const auto& c : casos)
        EXPECT_EQ(trocar(s.socket, c.pedido), c.resposta) << c.pedido;
    // A self-update reaches its hand-off, which refuses a missing setup program.
    const auto r = pedir(s.socket, {{"op", "atualizar_dorvi"},
                                    {"arquivo", s.caminho(s.caixa / "nao-existe")},
                                    {"assinatura", "x"}});
    EXPECT_EQ(r["ok"], false);
    EXPECT_NE(r["erro"], "pedido inválido");
    EXPECT_EQ(trocar(s.socket, "{\"op\":\"ping\"}\n"), pong);
    EXPECT_TRUE(ler_arquivo(s.caixa / "stderr.txt").find("pedido") == std::string::npos);
}

// {"op":"ping","x":"…"} padded to exactly `tamanho` bytes of JSON text.
std::string ping_de(std::size_t tamanho) {
    const std::string inicio = "{\"op\":\"ping\",\"x\":\"", fim = "\"}";
    return inicio + std::string(tamanho - inicio.size() - fim.size(), 'a') + fim;
}

TEST_F(Protocolo, LimiteDeUmMegabyte) {
    // The text fills the limit and its line feed is the next byte: served.
    EXPECT_EQ(trocar(s.socket, ping_de(1'048'576) + "\n"), pong);
    // One byte more is cut at the limit: the JSON is no longer whole.
    std::string resposta;
    std::thread cliente([&] { resposta = trocar(s.socket, ping_de(1'048'577) + "\n"); });
    cliente.join();
    EXPECT_EQ(resposta, invalido);
    EXPECT_EQ(trocar(s.socket, "{\"op\":\"ping\"}\n"), pong);
}

TEST_F(Protocolo, ClienteQueFechaSemEscreverEOutroLogoDepois) {
    {
        auto c = conectar(s.socket);
        ASSERT_TRUE(c.has_value());
    }
    EXPECT_EQ(trocar(s.socket, "{\"op\":\"ping\"}\n"), pong);
}

// The peak of the process's resident memory, in KiB.
long pico_de_memoria(pid_t pid) {
    const std::string status = ler_arquivo("/proc/" + std::to_string(pid) + "/status");
    const auto pos = status.find("VmHWM:");
    return pos == std::string::npos ? -1 : std::stol(status.substr(pos + 6));
}

TEST_F(Protocolo, InstaladorRecusadoNaoOcupaMemoriaNemFica) {
    constexpr long mib = 1024;
    const auto grande = s.caixa / "grande";
    gravar_arquivo(grande, "");
    fs::resize_file(grande, 256 << 20);
    for (const std::string assinatura : {"%%%", ""}) {
        const auto r = pedir(s.socket, {{"op", "atualizar_dorvi"},
                                        {"arquivo", s.caminho(grande)},
                                        {"assinatura", assinatura}});
        EXPECT_EQ(r, nlohmann::json::parse(falha("Assinatura em formato inválido.")));
    }
    // The file is hashed as it is staged, not read whole first.
    EXPECT_LT(pico_de_memoria(s.servico->pid()), 64 * mib);
    EXPECT_TRUE(fs::is_empty(s.dados / "Nuvra" / "atualizacao"));
}

// As a local process that keeps connecting and waiting would hold them: the service is still
// reached, at once, by a client that writes its request.
TEST_F(Protocolo, ConexoesCaladasNaoTiramOServicoDosOutros) {
    std::vector<plataforma::ConexaoLocal> caladas;
    for (int i = 0; i < 200; ++i) {
        auto c = conectar(s.socket);
        ASSERT_TRUE(c.has_value());
        caladas.push_back(std::move(*c));
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(trocar(s.socket, "{\"op\":\"ping\"}\n"), pong);
}

TEST_F(Protocolo, PedidoPelaMetadeNaoPrendeOsOutros) {
    auto primeiro = conectar(s.socket);
    ASSERT_TRUE(primeiro.has_value());
    ASSERT_TRUE(primeiro->escrever("{\"op\":").has_value());
    EXPECT_EQ(trocar(s.socket, "{\"op\":\"ping\"}\n"), pong);
    ASSERT_TRUE(primeiro->escrever("\"ping\"}\n").has_value());
    EXPECT_EQ(ler_ate_o_fim(*primeiro), pong);
}

TEST(Host, SemConsoleESemGerenteEscreveAErroESai0) {
    Caixa caixa;
    for (const std::string arg : {"--Console", "--console=1", "console"}) {
        Servico servico(
            {arg},
            {{"NOTIFY_SOCKET", std::nullopt}, {"NUVRA_DORVI_PIPE", (caixa / "s.sock").string()}},
            caixa / (arg + ".txt"));
        const int status = servico.esperar();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(ler_arquivo(caixa / (arg + ".txt")).starts_with("erro do serviço: ")) << arg;
    }
}

TEST(Host, ConsoleEmQualquerPosicao) {
    Caixa caixa;
    const auto socket = caixa / "s.sock";
    Servico servico(
        {"-x", "--console"},
        {{"NUVRA_DORVI_PIPE", socket.string()}, {"NUVRA_SERVICO_RAIZ", (caixa / "p").string()}},
        caixa / "e.txt");
    esperar_socket(socket);
    EXPECT_EQ(trocar(socket, "{\"op\":\"ping\"}\n"), pong);
}

// A datagram socket standing in for the service manager's notify socket.
class Gerente {
  public:
    explicit Gerente(const fs::path& caminho) : caminho_(caminho) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un e{};
        e.sun_family = AF_UNIX;
        std::snprintf(e.sun_path, sizeof e.sun_path, "%s", caminho.c_str());
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&e), sizeof e), 0);
    }
    ~Gerente() { ::close(fd_); }
    std::string receber() {
        char b[4096];
        const ssize_t n = ::recv(fd_, b, sizeof b, 0);
        return n > 0 ? std::string(b, static_cast<std::size_t>(n)) : "";
    }

  private:
    fs::path caminho_;
    int fd_ = -1;
};

TEST(Host, SobOGerenteAvisaProntoEParaComClienteCalado) {
    Caixa caixa;
    const auto socket = caixa / "s.sock";
    Gerente gerente(caixa / "notify.sock");
    Servico servico({},
                    {{"NOTIFY_SOCKET", (caixa / "notify.sock").string()},
                     {"NUVRA_DORVI_PIPE", socket.string()},
                     {"ProgramData", (caixa / "dados").string()},
                     {"NUVRA_SERVICO_RAIZ", (caixa / "p").string()}},
                    caixa / "e.txt");
    EXPECT_EQ(gerente.receber(), "READY=1");
    esperar_socket(socket);
    const std::string log = ler_arquivo(caixa / "dados" / "Nuvra" / "servico.log");
    EXPECT_TRUE(log.ends_with(" serviço iniciado\n")) << log;
    EXPECT_EQ(log.find('\n'), log.size() - 1) << log;

    // A client holding back its request does not delay the stop; it is closed unanswered.
    auto cliente = conectar(socket);
    ASSERT_TRUE(cliente.has_value());
    ASSERT_TRUE(cliente->escrever("{\"op\":").has_value());
    // Once this is answered the server holds the first client too.
    EXPECT_EQ(trocar(socket, "{\"op\":\"ping\"}\n"), pong);
    servico.sinal(SIGTERM);
    EXPECT_EQ(ler_ate_o_fim(*cliente), "");
    const int status = servico.esperar();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(plataforma::conectar_local(socket).has_value());
}

TEST(Host, SobOGerenteParaQuandoOcioso) {
    Caixa caixa;
    const auto socket = caixa / "s.sock";
    Servico servico({},
                    {{"NOTIFY_SOCKET", (caixa / "notify.sock").string()},
                     {"NUVRA_DORVI_PIPE", socket.string()},
                     {"ProgramData", (caixa / "dados").string()},
                     {"NUVRA_SERVICO_RAIZ", (caixa / "p").string()}},
                    caixa / "e.txt");
    esperar_socket(socket);
    servico.sinal(SIGTERM);
    const int status = servico.esperar();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace nuvra::teste
