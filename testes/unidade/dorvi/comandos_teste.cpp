#include <gtest/gtest.h>

#include <string>

#include "app_falso.h"
#include "comum/configuracao.h"
#include "dorvi/src/catalogo_servidor.h"
#include "dorvi/src/instalados.h"
#include "testes/apoio/caixa.h"

namespace nuvra::dorvi {
namespace {

using nuvra::teste::Variavel;
using teste::AppFalso;
using teste::Chamada;
using teste::chamar;

class Comandos : public ::testing::Test {
  protected:
    nuvra::teste::Caixa pasta;
    // Nothing answers here: a command that reached for the service would fail otherwise.
    Variavel pipe{"NUVRA_DORVI_PIPE", (pasta / "ninguem.sock").string()};
    Variavel servidor{"NUVRA_DORVI_SERVIDOR", "http://127.0.0.1:1///"};
    nuvra::teste::PastaDadosDoUsuario dados{pasta.raiz()};
    Variavel local{"NUVRA_APPS_LOCAL", ""};
    AppFalso app;
};

TEST_F(Comandos, NomeDesconhecidoRespondidoNaHora) {
    for (const std::string nome : {"Estado", "estado ", "", "catálogo", "ESTADO", "instalar2"}) {
        Chamada chamada(app, nome, {{"id", "app"}});
        EXPECT_TRUE(chamada.respondida()) << nome;
        EXPECT_EQ(chamada.resposta(), falha("comando não encontrado: " + nome));
    }
}

TEST_F(Comandos, IdAusenteOuNaoTextoRecusadoComChaveEComando) {
    const nlohmann::json argumentos[] = {
        nlohmann::json::object(),       {{"id", 5}}, {{"id", nullptr}}, {{"Id", "app"}},
        nlohmann::json::array({"app"}), nullptr,
    };
    for (const char* comando : {"abrir", "voltar", "desinstalar", "instalar"}) {
        for (const auto& args : argumentos) {
            auto r = chamar(app, comando, args);
            ASSERT_FALSE(r) << comando << " " << args.dump();
            EXPECT_NE(r.error().find(comando), std::string::npos) << r.error();
            EXPECT_NE(r.error().find("id"), std::string::npos) << r.error();
        }
    }
    EXPECT_FALSE(app.estado().catalogo());
    EXPECT_TRUE(app.estado().instalando_vazio());
}

TEST_F(Comandos, EstadoSemContaComVersaoEServidor) {
    EXPECT_EQ(chamar(app, "estado", {{"ignorado", 1}}),
              R"({"conta":null,"versao":")" + std::string(nuvra::config::versao_dorvi) +
                  R"(","servidor":"http://127.0.0.1:1"})");
}

TEST_F(Comandos, IdForaDaRegraNaoChegaAoServico) {
    for (const char* comando : {"voltar", "desinstalar"}) {
        for (const std::string& id :
             std::vector<std::string>{"", "App", std::string(41, 'a'), "a/b", "a b"}) {
            EXPECT_EQ(chamar(app, comando, {{"id", id}}),
                      falha(std::string(texto_programa_invalido)))
                << comando << " " << id;
        }
    }
}

TEST_F(Comandos, AbrirDaOsTextosDeAbrirPrograma) {
    EXPECT_EQ(chamar(app, "abrir", {{"id", "App"}}), falha(std::string(texto_programa_invalido)));
    EXPECT_EQ(chamar(app, "abrir", {{"id", "ausente"}}),
              falha(std::string(texto_programa_nao_instalado)));
}

TEST_F(Comandos, InstalarSoComIdExatoDoCatalogo) {
    EXPECT_EQ(chamar(app, "instalar", {{"id", "app"}}),
              falha("Programa não encontrado no catálogo."));
    app.estado().guardar_catalogo({AppCatalogo{.id = "app", .versao = "1.0"}});
    EXPECT_EQ(chamar(app, "instalar", {{"id", "App"}}),
              falha("Programa não encontrado no catálogo."));
    EXPECT_TRUE(app.estado().instalando_vazio());
}

TEST_F(Comandos, InstalacaoEmCursoRecusaAMesmaId) {
    app.estado().guardar_catalogo({AppCatalogo{.id = "app", .versao = "1.0"}});
    ASSERT_TRUE(app.estado().comecar_instalacao("app"));
    EXPECT_EQ(chamar(app, "instalar", {{"id", "app"}}), falha("Já está instalando."));
    EXPECT_FALSE(app.estado().instalando_vazio()) << "the running install keeps its entry";
}

TEST_F(Comandos, CatalogoSemServidorNemListaGuardada) {
    EXPECT_EQ(chamar(app, "catalogo"), falha(std::string(texto_sem_conexao)));
    EXPECT_FALSE(app.estado().catalogo());
}

TEST_F(Comandos, CatalogoSemServidorUsaAListaGuardadaComEstadoLidoDeNovo) {
    app.estado().guardar_catalogo({AppCatalogo{.id = "app", .nome = "App", .versao = "1.10"}});
    EXPECT_EQ(nlohmann::json::parse(chamar(app, "catalogo").value())[0]["instalado"], nullptr);
    nuvra::teste::gravar_arquivo(pasta / "Nuvra" / "apps" / "app" / "atual.json",
                                 R"({"versao":"1.9","exe":"a.sh","fixada":true})");
    const auto itens = nlohmann::json::parse(chamar(app, "catalogo").value());
    ASSERT_EQ(itens.size(), 1u);
    EXPECT_EQ(itens[0]["instalado"]["versao"], "1.9");
    EXPECT_EQ(itens[0]["atualizar"], true);
}

TEST_F(Comandos, EntrarMostraAJanelaTambemNaFalha) {
    // No browser can be opened, so the sign-in fails at once.
    struct SemNavegador : AppFalso {
        Resultado<void> abrir_url(const std::string&) override {
            return falha("Operation not supported");
        }
    } sem_navegador;
    auto r = chamar(sem_navegador, "entrar");
    EXPECT_EQ(r, falha("Operation not supported"));
    EXPECT_EQ(sem_navegador.janelas_mostradas, 1);
    EXPECT_EQ(chamar(sem_navegador, "sair"), "null");
}

TEST(Estado, InstalandoNuncaGuardaAMesmaIdDuasVezes) {
    Estado estado;
    EXPECT_TRUE(estado.comecar_instalacao("a"));
    EXPECT_FALSE(estado.comecar_instalacao("a"));
    EXPECT_TRUE(estado.comecar_instalacao("b"));
    estado.terminar_instalacao("a");
    EXPECT_FALSE(estado.instalando_vazio());
    EXPECT_TRUE(estado.comecar_instalacao("a"));
    estado.terminar_instalacao("a");
    estado.terminar_instalacao("b");
    EXPECT_TRUE(estado.instalando_vazio());
}

TEST(Estado, GuardarCatalogoSubstituiListaEManifesto) {
    Estado estado;
    auto apps = guardar_catalogo(
        estado, {{AppCatalogo{.id = "a"}, AppCatalogo{.id = "a", .nome = "segunda"}}, "m1", "s1"});
    EXPECT_EQ(apps.size(), 2u);
    EXPECT_EQ(estado.entrada("a")->nome, "") << "the first of two equal ids";
    guardar_catalogo(estado, {{AppCatalogo{.id = "b"}}, "m2", "s2"});
    EXPECT_EQ(estado.catalogo()->size(), 1u);
    EXPECT_FALSE(estado.entrada("a"));
    EXPECT_EQ(estado.manifesto()->manifesto, "m2");
    EXPECT_EQ(estado.manifesto()->assinatura, "s2");
}

}  // namespace
}  // namespace nuvra::dorvi
