// Files a request names are opened with the rights of the client that sent it: a client that is
// not root cannot have the root service read for it what it may not read itself. The client is
// a process of its own running as nobody.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "apoio.h"

namespace nuvra::teste {
namespace {

constexpr uid_t ninguem = 65534;

// One exchange from a child process that has become nobody. Only plain system calls after the
// fork: this process may have other threads.
std::string trocar_como_ninguem(const fs::path& socket, const std::string& linha) {
    int canal[2];
    if (::pipe(canal) != 0) return "<pipe>";
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    std::strncpy(endereco.sun_path, socket.c_str(), sizeof endereco.sun_path - 1);
    const pid_t filho = ::fork();
    if (filho == 0) {
        ::close(canal[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(ninguem) != 0 || ::setuid(ninguem) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0)
            ::_exit(3);
        if (::write(fd, linha.data(), linha.size()) != static_cast<ssize_t>(linha.size()))
            ::_exit(4);
        char bloco[4096];
        for (ssize_t n; (n = ::read(fd, bloco, sizeof bloco)) > 0;) {
            if (::write(canal[1], bloco, static_cast<std::size_t>(n)) != n) ::_exit(5);
        }
        ::_exit(0);
    }
    ::close(canal[1]);
    std::string resposta;
    char bloco[4096];
    for (ssize_t n; (n = ::read(canal[0], bloco, sizeof bloco)) > 0;)
        resposta.append(bloco, static_cast<std::size_t>(n));
    ::close(canal[0]);
    int estado = 0;
    ::waitpid(filho, &estado, 0);
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
        return "<cliente saiu com " + std::to_string(estado) + ">";
    return resposta;
}

TEST(DireitosDoCliente, ArquivoQueOClienteNaoLeNaoELido) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
    ServicoNoSandbox s;
    if (s.socket.string() != s.caminho(s.socket)) GTEST_SKIP() << "the Linux socket only";
    const auto zip = fazer_zip(s.sandbox.raiz / "jogo.zip", {{"bin/jogo", "jogo"}});
    const std::string m = manifesto({{"jogo", "Jogo", "1.0", sha256_de(zip), "bin/jogo"}});
    const auto instalar = [&](const fs::path& arquivo) {
        return nlohmann::json{{"op", "instalar"},
                              {"manifesto", m},
                              {"assinatura", assinar(m)},
                              {"id", "jogo"},
                              {"arquivo", arquivo}}
            .dump();
    };
    const auto atualizar = [&](const fs::path& arquivo) {
        return nlohmann::json{
            {"op", "atualizar_dorvi"}, {"arquivo", arquivo}, {"assinatura", "%%%"}}
            .dump();
    };
    struct Caso {
        std::string nome, linha, resposta;
        fs::perms modo;
    };
    const Caso casos[] = {
        {"pacote só do root", instalar(zip), falha("Não consegui ler o arquivo."), fs::perms(0600)},
        {"instalador só do root", atualizar(zip), falha("Arquivo não encontrado."),
         fs::perms(0600)},
        // What the client may read is read: the package installs.
        {"pacote legível", instalar(zip),
         R"({"ok":true,"resultado":{"anterior":null,"exe":"bin/jogo","fixada":false,"versao":"1.0"}})"
         "\n",
         fs::perms(0644)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        fs::permissions(zip, c.modo);
        EXPECT_EQ(trocar_como_ninguem(s.socket, c.linha + "\n"), c.resposta);
    }
    // The service came back to its own rights: root's request for the same file is served.
    fs::permissions(zip, fs::perms(0600));
    EXPECT_EQ(pedir(s.socket, nlohmann::json::parse(instalar(zip)))["ok"], true);
    // Nothing of the file the client could not read was copied where the service stages.
    EXPECT_FALSE(fs::exists(s.dados / "Nuvra" / "atualizacao" / "nuvra-dorvi-setup.novo"));
}

}  // namespace
}  // namespace nuvra::teste
