// The service's side of the self-update: the real service binary on a socket in a sandbox.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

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

// The data folder and what lies in it are trusted only as the service's own: a link, or a
// folder or record another user made, is moved aside or deleted and logged, a loosened mode is
// put back, and the service goes on in a folder of its own.
TEST(PastaDeDados, SoDoServicoAntesDeConfiar) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
    constexpr uid_t outro = 65534;
    struct Caso {
        std::string nome;
        std::function<void(const fs::path& dados, const fs::path& fora)> preparar;
        std::string_view linha;  // the repair's log line; empty when none
    };
    const Caso casos[] = {
        {"link para fora",
         [](const fs::path& dados, const fs::path& fora) {
             fs::create_directory_symlink(fora, dados);
         },
         "pasta recusada e refeita: Nuvra é um link"},
        {"de outro dono",
         [&](const fs::path& dados, const fs::path&) {
             fs::create_directories(dados);
             ASSERT_EQ(::chown(dados.c_str(), outro, outro), 0);
         },
         "pasta recusada e refeita: Nuvra de outro dono"},
        {"aberta a todos",
         [](const fs::path& dados, const fs::path&) {
             fs::create_directories(dados);
             fs::permissions(dados, fs::perms(0777));
         },
         ""},
        {"registro de outro dono",
         [&](const fs::path& dados, const fs::path&) {
             fs::create_directories(dados);
             fs::permissions(dados, fs::perms(0755));
             gravar_arquivo(dados / "reabrir.json", R"({"sessao":0})", fs::perms(0600));
             ASSERT_EQ(::chown((dados / "reabrir.json").c_str(), outro, outro), 0);
         },
         "reabrir.json recusado"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Caixa caixa;
        ServicoNaCaixa servico(caixa);
        const auto fora = caixa / "fora";
        fs::create_directories(fora);
        fs::create_directories(servico.dados().parent_path());
        c.preparar(servico.dados(), fora);
        servico.iniciar(/*como_servico=*/true);
        struct stat st {};
        ASSERT_EQ(::lstat(servico.dados().c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_mode & 07777, 0755u);
        EXPECT_TRUE(fs::is_empty(fora));
        EXPECT_FALSE(fs::exists(servico.dados() / "reabrir.json"));
        const auto log = ler_arquivo(servico.dados() / "servico.log");
        EXPECT_NE(log.find("serviço iniciado"), std::string::npos) << log;
        if (c.linha.empty())
            EXPECT_EQ(log.find("recusad"), std::string::npos) << log;
        else
            EXPECT_NE(log.find(c.linha), std::string::npos) << log;
        // The record another user left relaunched nothing.
        EXPECT_EQ(log.find("reabrir o Dorvi"), std::string::npos) << log;
    }
}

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

// A staging folder another user made (and could swap the program in) is not used: it is moved
// aside, and the program is staged in one only the service may read.
TEST_F(ComoRoot, PastaDePreparoDeOutroDonoERefeita) {
    servico.iniciar();
    fs::create_directories(servico.dados() / "atualizacao");
    ASSERT_EQ(::chown((servico.dados() / "atualizacao").c_str(), usuario->uid(), usuario->gid()),
              0);
    const auto boa = assinar(programa("boa"));
    EXPECT_EQ(atualizar(boa.programa, boa.assinatura),
              (nlohmann::json{{"ok", true}, {"resultado", "feche o Dorvi"}}));
    struct stat st {};
    ASSERT_EQ(::lstat((servico.dados() / "atualizacao").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(ler_arquivo(servico.dados() / "atualizacao" / "nuvra-dorvi-setup"),
              ler_arquivo(boa.programa));
    EXPECT_NE(log().find("pasta recusada e refeita: atualizacao de outro dono"), std::string::npos);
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
