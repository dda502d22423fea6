// The self-update hand-off: the signed setup program staged and run with /S once the client has
// gone, then the application relaunched in the client's session through the user's token.
#include <gtest/gtest.h>

#include "testes/integracao/windows/servico_console.h"

namespace nuvra::teste {
namespace {

nlohmann::json pedido_atualizar() {
    return {{"op", "atualizar_dorvi"},
            {"arquivo", utf8(do_host(INSTALADOR_FALSO_EXE))},
            {"assinatura", ler_arquivo(do_host(INSTALADOR_FALSO_ASSINATURA))}};
}

TEST(EntregaDaAtualizacao, RodaOInstaladorComSEReabreOAplicativoComoOUsuario) {
    // Only the service has this variable: the relaunched application must not see it.
    ServicoConsole s(false, {{"NUVRA_TESTE_SO_DO_SERVICO", "1"}});
    EXPECT_EQ(pedir_de_outro_processo(s.pipe, pedido_atualizar()),
              (nlohmann::json{{"ok", true}, {"resultado", "feche o Dorvi"}}));

    const auto instalador = s.dados / "atualizacao" / "instalador.txt";
    const auto reaberto = s.caixa / "bin" / "reaberto.txt";
    ASSERT_TRUE(esperar_ate([&] { return ler_arquivo(reaberto).ends_with("\n"); }));
    EXPECT_EQ(ler_arquivo(instalador), "/S\n");
    EXPECT_EQ(ler_arquivo(reaberto), "--bandeja\nambiente do usuário\n");
    EXPECT_FALSE(fs::exists(s.dados / "reabrir.json"));
    EXPECT_TRUE(fs::exists(s.dados / "atualizacao" / "nuvra-dorvi-setup.exe"));
    const std::string log = ler_arquivo(s.dados / "servico.log");
    EXPECT_NE(log.find(" rodando o instalador do Dorvi\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("reabrir"), std::string::npos) << log;
}

// The session to relaunch in is the client's own, read from its token: the process id the pipe
// tells may name no process by then, or another one in another session. Wine has one session,
// so here the id names no process at all; the app is relaunched all the same.
TEST(EntregaDaAtualizacao, ASessaoVemDoTokenDoClienteNaoDoNumeroDoProcesso) {
    ServicoConsole s;
    Caixa troca;
    gravar_arquivo(troca / "pedido", pedido_atualizar().dump() + "\n");
    {
        Processo cliente({utf8(do_host(CLIENTE_QUE_SAI_EXE)), utf8(s.pipe), utf8(troca / "pedido"),
                          utf8(troca / "resposta")});
        ASSERT_EQ(codigo_de_saida(cliente), 0);
    }
    ASSERT_TRUE(esperar_ate([&] { return ler_arquivo(troca / "resposta").ends_with("\n"); }));
    EXPECT_EQ(nlohmann::json::parse(ler_arquivo(troca / "resposta")),
              (nlohmann::json{{"ok", true}, {"resultado", "feche o Dorvi"}}));
    const auto reaberto = s.caixa / "bin" / "reaberto.txt";
    ASSERT_TRUE(esperar_ate([&] { return ler_arquivo(reaberto).ends_with("\n"); }));
    EXPECT_EQ(ler_arquivo(reaberto).substr(0, 10), "--bandeja\n");
}

TEST(EntregaDaAtualizacao, SemOAplicativoAoLadoORegistroDizQueNaoReabriu) {
    ServicoConsole s;
    fs::remove(s.caixa / "bin" / "NuvraDorvi.exe");
    EXPECT_EQ(pedir_de_outro_processo(s.pipe, pedido_atualizar())["ok"], true);
    ASSERT_TRUE(esperar_ate([&] {
        return ler_arquivo(s.dados / "servico.log").contains("não consegui reabrir o Dorvi\n");
    }));
    EXPECT_FALSE(fs::exists(s.dados / "reabrir.json"));
}

TEST(EntregaDaAtualizacao, AssinaturaDeOutroArquivoOuCaminhoQueNaoEDeDiscoNaoPreparaNada) {
    ServicoConsole s;
    const std::string assinado = pedido_atualizar()["arquivo"];
    struct Caso {
        std::string arquivo, erro;
    };
    // The device forms of the signed file itself: only a path on a local disk is read.
    const Caso casos[] = {
        {utf8(do_host(DORVI_FALSO_EXE)), "O instalador não tem a assinatura da Nuvra."},
        {"\\\\?\\" + assinado, "Arquivo não encontrado."},
        {"\\\\.\\" + assinado, "Arquivo não encontrado."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arquivo);
        auto pedido = pedido_atualizar();
        pedido["arquivo"] = c.arquivo;
        EXPECT_EQ(pedir_de_outro_processo(s.pipe, pedido),
                  (nlohmann::json{{"erro", c.erro}, {"ok", false}}));
        EXPECT_FALSE(fs::exists(s.dados / "atualizacao" / "nuvra-dorvi-setup.exe"));
        EXPECT_FALSE(fs::exists(s.dados / "reabrir.json"));
    }
}

}  // namespace
}  // namespace nuvra::teste
