// Files a request names are opened with the rights of the client that sent it: a client that is
// not root cannot have the root service read for it what it may not read itself. The client is
// a process of its own running as nobody.
#include <gtest/gtest.h>
#include <unistd.h>

#include "apoio.h"
#include "testes/apoio/outro_usuario.h"

namespace nuvra::teste {
namespace {

TEST(DireitosDoCliente, ArquivoQueOClienteNaoLeNaoELido) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
    ServicoNaCaixa s;
    if (s.socket.string() != s.caminho(s.socket)) GTEST_SKIP() << "the Linux socket only";
    const auto zip = fazer_zip(s.caixa / "jogo.zip", {{"bin/jogo", "jogo"}});
    const std::string m = manifesto({{"jogo", "Jogo", "1.0", sha256_arquivo(zip), "bin/jogo"}});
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
        EXPECT_EQ(trocar_como(ninguem, s.socket, {c.linha + "\n"}), c.resposta);
    }
    // The service came back to its own rights: root's request for the same file is served.
    fs::permissions(zip, fs::perms(0600));
    EXPECT_EQ(pedir(s.socket, nlohmann::json::parse(instalar(zip)))["ok"], true);
    // Nothing of the file the client could not read was copied where the service stages.
    EXPECT_FALSE(fs::exists(s.dados / "Nuvra" / "atualizacao" / "nuvra-dorvi-setup.novo"));
}

}  // namespace
}  // namespace nuvra::teste
