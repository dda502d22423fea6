// The service's queue between local users: a user who keeps opening connections that send
// nothing pushes out only their own, so another user's request is answered however slowly its
// line comes. The clients run as users of their own, so root is needed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "apoio.h"
#include "comum/protocolo.h"
#include "testes/apoio/outro_usuario.h"

namespace nuvra::teste {
namespace {

constexpr uid_t outro = ninguem - 1;

// Keeps opening connections that send nothing, holding up to 200 at once (the oldest let go
// first), until `parar` reads as ended or its bounds pass; writes a byte to `pronto` once it
// has opened its first 200. Plain system calls only: it runs after a fork.
int inundar(const sockaddr_un& endereco, int parar, int pronto) {
    constexpr int guardadas = 200;
    int fds[guardadas];
    for (int& fd : fds)
        fd = -1;
    timespec inicio{}, agora{};
    ::clock_gettime(CLOCK_MONOTONIC, &inicio);
    const timespec folga{0, 1'000'000};
    for (long i = 0; i < 5'000'000; ++i) {
        if (i == guardadas && ::write(pronto, "", 1) != 1) return 1;
        pollfd p{parar, POLLIN, 0};
        if (::poll(&p, 1, 0) != 0) break;
        ::clock_gettime(CLOCK_MONOTONIC, &agora);
        if (agora.tv_sec - inicio.tv_sec > 120) break;
        int& fd = fds[i % guardadas];
        if (fd >= 0) ::close(fd);
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd >= 0 &&
            ::connect(fd, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) != 0) {
            ::close(fd);
            fd = -1;
            // The kernel's queue is full: the service is busy.
            ::nanosleep(&folga, nullptr);
        }
    }
    return 0;
}

std::vector<std::string> em_partes(const std::string& linha, std::size_t partes) {
    std::vector<std::string> r;
    const std::size_t tamanho = linha.size() / partes + 1;
    for (std::size_t i = 0; i < linha.size(); i += tamanho)
        r.push_back(linha.substr(i, tamanho));
    return r;
}

TEST(FilaEntreUsuarios, QuemInundaNaoDerrubaOPedidoDeOutro) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run clients as other users";
    ServicoNaCaixa s;
    if (s.socket.string() != s.caminho(s.socket)) GTEST_SKIP() << "the Linux socket only";

    // A signed catalogue of about 600 KB, the program to install among many others.
    const auto zip = fazer_zip(s.caixa / "jogo.zip", {{"bin/jogo", "jogo"}});
    fs::permissions(zip, fs::perms(0644));
    std::vector<Programa> programas = {{"jogo", "Jogo", "1.0", sha256_arquivo(zip), "bin/jogo"}};
    for (int i = 0; i < 4'000; ++i) {
        const auto n = std::to_string(i);
        programas.push_back(
            {"outro-" + n, "Outro programa " + n, "1.0", std::string(64, 'a'), "bin/outro"});
    }
    const std::string m = manifesto(programas);
    ASSERT_GT(m.size(), 500'000u);
    const std::string instalar = nlohmann::json{{"op", "instalar"},
                                                {"manifesto", m},
                                                {"assinatura", assinar(m)},
                                                {"id", "jogo"},
                                                {"arquivo", zip}}
                                     .dump() +
                                 "\n";
    const struct {
        const char* caso;
        std::vector<std::string> partes;
        std::chrono::milliseconds pausa;
        std::string resposta;
    } casos[] = {
        {"instalação com um catálogo grande, em partes", em_partes(instalar, 4),
         std::chrono::milliseconds(20),
         R"({"ok":true,"resultado":{"anterior":null,"exe":"bin/jogo","fixada":false,"versao":"1.0"}})"
         "\n"},
        {"ping em duas partes",
         {"{\"op\":", "\"ping\"}\n"},
         std::chrono::milliseconds(10),
         R"({"ok":true,"resultado":{"versao":")" + std::string(versao_servico) + "\"}}\n"},
    };

    // Two loops of one user, under way before the other user's requests.
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    std::strncpy(endereco.sun_path, s.socket.c_str(), sizeof endereco.sun_path - 1);
    int parar[2], pronto[2];
    ASSERT_EQ(::pipe2(parar, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(pronto, O_CLOEXEC), 0);
    std::unique_ptr<ComoUsuario> inundadores[2];
    for (auto& inundador : inundadores) {
        inundador = std::make_unique<ComoUsuario>(ninguem, [&] {
            ::close(parar[1]);
            ::close(pronto[0]);
            return inundar(endereco, parar[0], pronto[1]);
        });
    }
    ::close(parar[0]);
    ::close(pronto[1]);
    char byte;
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(::read(pronto[0], &byte, 1), 1);
    ::close(pronto[0]);

    for (int rodada = 0; rodada < 5; ++rodada) {
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(c.caso) + ", rodada " + std::to_string(rodada));
            EXPECT_EQ(trocar_como(outro, s.socket, c.partes, c.pausa), c.resposta);
        }
    }
    ::close(parar[1]);
    for (auto& inundador : inundadores)
        EXPECT_EQ(inundador->esperar(), "");
}

}  // namespace
}  // namespace nuvra::teste
