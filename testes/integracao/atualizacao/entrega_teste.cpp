// The service's side of the self-update: the real service binary on a socket in a sandbox.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "testes/integracao/atualizacao/ambiente.h"

namespace nuvra::teste {
namespace {

constexpr std::string_view sem_assinatura = "O instalador não tem a assinatura da Nuvra.";

// Both the setup program and the relaunched application write one line to the same record,
// so the record also shows their order.
std::string script_registrador(const Caixa& caixa, std::string_view quem) {
    return "#!/bin/sh\necho \"" + std::string(quem) + " $(id -u) $*\" >> " +
           (caixa / "registro" / "eventos").string() + "\n";
}

class Entrega : public testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(caixa / "registro");
        fs::permissions(caixa / "registro", fs::perms(0777));
        gravar_arquivo(caixa / "registro" / "eventos", "", fs::perms(0666));
        gravar_arquivo(servico.bin() / "NuvraDorvi", script_registrador(caixa, "app"),
                       fs::perms(0755));
    }

    // A fresh copy of the setup program for each signature.
    fs::path programa(std::string_view nome) {
        auto caminho = caixa / nome;
        gravar_arquivo(caminho, script_registrador(caixa, "setup"), fs::perms(0644));
        return caminho;
    }

    nlohmann::json atualizar(const fs::path& arquivo, const std::string& assinatura) {
        nlohmann::json pedido = {
            {"op", "atualizar_dorvi"}, {"arquivo", arquivo.string()}, {"assinatura", assinatura}};
        auto resposta = servico.pedir(pedido.dump());
        if (!resposta) return nullptr;
        return nlohmann::json::parse(*resposta);
    }

    std::string eventos() { return ler_arquivo(caixa / "registro" / "eventos"); }
    std::string log() { return ler_arquivo(servico.dados() / "servico.log"); }

    Caixa caixa;
    ServicoNaCaixa servico{caixa};
};

TEST_F(Entrega, AssinaturasRecusadasNaoPreparamNada) {
    servico.iniciar();
    const auto boa = assinar(programa("boa"));
    struct Caso {
        std::string nome;
        fs::path arquivo;
        std::string assinatura;
        std::string_view erro;
    };
    const Caso casos[] = {
        {"legada", programa("legada"), assinar(programa("legada"), {"-l"}).assinatura,
         sem_assinatura},
        {"outra chave", programa("outra"),
         assinar(programa("outra"), {}, gerar_chave(caixa.raiz())).assinatura, sem_assinatura},
        {"comentário confiável mudado", boa.programa, mudar_comentario_confiavel(boa.assinatura),
         sem_assinatura},
        {"não é base64", boa.programa, "%%%", "Assinatura em formato inválido."},
        {"arquivo ausente", caixa / "nao-existe", boa.assinatura, "Arquivo não encontrado."},
        {"uma pasta", caixa.raiz(), boa.assinatura, "Arquivo não encontrado."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto resposta = atualizar(c.arquivo, c.assinatura);
        EXPECT_EQ(resposta, (nlohmann::json{{"ok", false}, {"erro", c.erro}}));
        EXPECT_FALSE(fs::exists(servico.dados() / "atualizacao" / "nuvra-dorvi-setup"));
        EXPECT_FALSE(fs::exists(servico.dados() / "reabrir.json"));
    }
    EXPECT_EQ(eventos(), "");
}

struct CasoReabertura {
    std::string_view nome;
    std::string_view texto;
    bool apagado;
    std::string_view linha_de_log;  // empty: none of the relaunch's lines
};

class ReaberturaNaPartida : public Entrega, public testing::WithParamInterface<CasoReabertura> {};

TEST_P(ReaberturaNaPartida, RegistroInvalidoEApagadoSemReabrir) {
    const auto& c = GetParam();
    fs::create_directories(servico.dados());
    gravar_arquivo(servico.dados() / "reabrir.json", c.texto, fs::perms(0600));
    servico.iniciar(/*como_servico=*/true);
    EXPECT_EQ(fs::exists(servico.dados() / "reabrir.json"), !c.apagado);
    const auto registro = log();
    EXPECT_NE(registro.find("serviço iniciado"), std::string::npos);
    for (std::string_view linha :
         {"sem usuário na sessão para reabrir o Dorvi", "não consegui reabrir o Dorvi"}) {
        EXPECT_EQ(registro.find(linha) != std::string::npos, linha == c.linha_de_log) << linha;
    }
    servico.parar();
    EXPECT_EQ(eventos(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, ReaberturaNaPartida,
    testing::Values(CasoReabertura{"Fracao", R"({"sessao":1.0})", true, ""},
                    CasoReabertura{"Negativo", R"({"sessao":-1})", true, ""},
                    CasoReabertura{"Texto", R"({"sessao":"1"})", true, ""},
                    CasoReabertura{"Quebrado", R"({"sessao":)", true, ""},
                    CasoReabertura{"NaoUtf8", "{\"sessao\":\"\xff\"}", false, ""},
                    // A uid nobody is signed in as: the record is used up and only the log tells.
                    CasoReabertura{"SemUsuario", R"({"sessao":4000000000})", true,
                                   "sem usuário na sessão para reabrir o Dorvi"}),
    [](const auto& caso) { return std::string(caso.param.nome); });

class ComoRoot : public Entrega {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a user and act as it";
        Entrega::SetUp();
        usuario.emplace();
    }
    std::optional<UsuarioDeTeste> usuario;
};

TEST_F(ComoRoot, RegistroDeixadoReabreOAplicativoComoOUsuarioNaPartida) {
    fs::create_directories(servico.dados());
    gravar_arquivo(servico.dados() / "reabrir.json",
                   R"({"sessao":)" + std::to_string(usuario->uid()) + "}", fs::perms(0600));
    servico.iniciar(/*como_servico=*/true);
    EXPECT_FALSE(fs::exists(servico.dados() / "reabrir.json"));
    ASSERT_TRUE(esperar_ate([&] { return !eventos().empty(); }));
    EXPECT_EQ(eventos(), "app " + std::to_string(usuario->uid()) + " --bandeja\n");
}

// The whole road: the app (as the test user) checks the stand-in, downloads the setup program
// signed by minisign, hands it over and ends; the service runs it with the Linux setup
// program's arguments (none: /S is the Windows switch) and relaunches the app as that user.
TEST_F(ComoRoot, AtualizacaoDePontaAPonta) {
    ServidorNaCaixa servidor(caixa);
    auto publicado =
        rodar({NUVRA_PUBLICAR, programa("setup").string(), "v0.3.0", servidor.dados().string()});
    ASSERT_EQ(publicado.codigo, 0) << publicado.texto;
    servico.iniciar();

    // A temporary folder shared by every user, where another user (root here) took the setup
    // program's name first.
    const fs::path temporaria = caixa / "tmp-compartilhada";
    fs::create_directories(temporaria);
    fs::permissions(temporaria, fs::perms(01777));
    gravar_arquivo(temporaria / "nuvra-dorvi-0.3.0-setup", "de outro usuário", fs::perms(0644));
    fs::copy_file(NUVRA_CLIENTE_EXE, servico.bin() / "cliente_autoatualizar");
    auto ambiente = servico.ambiente();
    ambiente["NUVRA_DORVI_SERVIDOR"] = servidor.endereco() + "/";
    ambiente["TMPDIR"] = temporaria.string();
    ambiente["XDG_RUNTIME_DIR"] = std::nullopt;
    auto cliente = rodar(usuario->como({(servico.bin() / "cliente_autoatualizar").string(),
                                        servidor.certificado().string()}),
                         ambiente);
    EXPECT_EQ(cliente.codigo, 0);
    EXPECT_EQ(cliente.texto, "encerrar 0\nok\n");

    // The app's copy went with the service's answer; the other user's file is untouched.
    EXPECT_EQ(ler_arquivo(temporaria / "nuvra-dorvi-0.3.0-setup"), "de outro usuário");
    EXPECT_EQ(std::distance(fs::directory_iterator(temporaria), fs::directory_iterator()), 1);
    struct stat st {};

    const std::string uid = std::to_string(usuario->uid());
    ASSERT_TRUE(esperar_ate([&] { return eventos().find("app ") != std::string::npos; }))
        << eventos();
    EXPECT_EQ(eventos(), "setup 0 \napp " + uid + " --bandeja\n");

    // Staged where only the service writes, and the record used up.
    const auto pasta = servico.dados() / "atualizacao";
    ASSERT_EQ(::lstat(pasta.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 0022, 0u);
    EXPECT_EQ(ler_arquivo(pasta / "nuvra-dorvi-setup"), ler_arquivo(caixa / "setup"));
    EXPECT_FALSE(fs::exists(servico.dados() / "reabrir.json"));
    EXPECT_NE(log().find("rodando o instalador do Dorvi"), std::string::npos);
    EXPECT_EQ(log().find("reabrir o Dorvi"), std::string::npos);
}

}  // namespace
}  // namespace nuvra::teste
