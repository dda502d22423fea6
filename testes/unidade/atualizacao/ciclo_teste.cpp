#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "comum/json_texto.h"
#include "dorvi/src/ciclo.h"
#include "dorvi/src/estado.h"

namespace nuvra::dorvi {
namespace {

class AplicativoFalso : public Aplicativo {
  public:
    void emitir(std::string_view evento, nlohmann::ordered_json payload) override {
        eventos.push_back(std::string(evento) + " " + texto_json(payload));
    }
    void mostrar_janela() override {}
    void encerrar(int) override {}
    Resultado<void> abrir_url(const std::string&) override { return {}; }
    void no_principal(std::function<void()> tarefa) override { tarefa(); }
    Estado& estado() override { return estado_; }

    std::vector<std::string> eventos;

  private:
    Estado estado_;
};

AppCatalogo entrada(std::string id, std::string versao) {
    AppCatalogo e;
    e.id = std::move(id);
    e.versao = std::move(versao);
    return e;
}

Instalado instalado(std::string versao, bool fixada = false) {
    return Instalado{std::move(versao), "bin/app", std::nullopt, fixada};
}

// A cycle over fakes that record what was asked of them.
class Ciclo : public testing::Test {
  protected:
    OperacoesCiclo operacoes() {
        return {
            .autoatualizar = [this] { return resultado_autoatualizar; },
            .tem_acesso = [this] { return acesso; },
            .buscar_catalogo = [this]() -> Resultado<CatalogoVerificado> {
                ++buscas;
                if (!catalogo) return falha("Sem conexão com a Nuvra.");
                return CatalogoVerificado{*catalogo, "manifesto", "assinatura"};
            },
            .ler_instalado = [this](std::string_view id) -> std::optional<Instalado> {
                auto i = instalados.find(std::string(id));
                if (i == instalados.end()) return std::nullopt;
                return i->second;
            },
            .baixar_e_instalar = [this](const AppCatalogo& e) -> Resultado<Instalado> {
                baixados.push_back(e.id);
                if (auto f = falhas.find(e.id); f != falhas.end()) return falha(f->second);
                return instalado(e.versao);
            },
            .escrever_log = [this](std::string_view t) { log.emplace_back(t); },
        };
    }

    AplicativoFalso app;
    Resultado<void> resultado_autoatualizar;
    bool acesso = true;
    std::optional<std::vector<AppCatalogo>> catalogo;
    std::map<std::string, Instalado> instalados;
    std::map<std::string, std::string> falhas;
    int buscas = 0;
    std::vector<std::string> baixados;
    std::vector<std::string> log;
};

TEST_F(Ciclo, SemAcessoSoOAutoatualizarRodaEASuaFalhaVaiAoLog) {
    acesso = false;
    catalogo = std::vector{entrada("app-a", "2.0")};
    instalados["app-a"] = instalado("1.0");
    resultado_autoatualizar = falha("Could not fetch a valid release JSON from the remote");
    rodar_ciclo(app, operacoes());
    EXPECT_EQ(buscas, 0);
    EXPECT_TRUE(baixados.empty());
    EXPECT_EQ(log, std::vector<std::string>{
                       "atualizar o Dorvi: Could not fetch a valid release JSON from the remote"});
    EXPECT_FALSE(app.estado().catalogo().has_value());
}

TEST_F(Ciclo, SoProgramasInstaladosNaoFixadosEMaisVelhosSaoAtualizados) {
    catalogo =
        std::vector{entrada("fixado", "2.0"), entrada("velho", "1.10"), entrada("ausente", "2.0"),
                    entrada("igual", "2.0"), entrada("mais-novo", "1.0")};
    instalados["fixado"] = instalado("1.0", true);
    instalados["velho"] = instalado("1.9");
    instalados["igual"] = instalado("2.0");
    instalados["mais-novo"] = instalado("3.0");
    rodar_ciclo(app, operacoes());
    EXPECT_EQ(baixados, std::vector<std::string>{"velho"});
    EXPECT_EQ(app.eventos, std::vector<std::string>{"atualizado \"velho\""});
    EXPECT_TRUE(log.empty());
    // The catalogue the cycle fetched is the one the page's commands now see.
    ASSERT_TRUE(app.estado().catalogo().has_value());
    EXPECT_EQ(app.estado().catalogo()->size(), 5u);
    EXPECT_EQ(app.estado().manifesto()->manifesto, "manifesto");
}

TEST_F(Ciclo, UmaFalhaNaoImpedeOsProgramasSeguintes) {
    catalogo = std::vector{entrada("a", "2.0"), entrada("b", "2.0"), entrada("c", "2.0")};
    for (auto id : {"a", "b", "c"})
        instalados[id] = instalado("1.0");
    falhas["a"] = "Não consegui baixar. Confira a internet.";
    falhas["c"] = "O download foi interrompido.";
    rodar_ciclo(app, operacoes());
    EXPECT_EQ(baixados, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(app.eventos, std::vector<std::string>{"atualizado \"b\""});
    EXPECT_EQ(log,
              (std::vector<std::string>{"atualizar a: Não consegui baixar. Confira a internet.",
                                        "atualizar c: O download foi interrompido."}));
}

TEST_F(Ciclo, CatalogoQueNaoVemDeixaOAnteriorENadaNoLog) {
    app.estado().guardar_catalogo({entrada("antigo", "1.0")});
    instalados["antigo"] = instalado("0.9");
    rodar_ciclo(app, operacoes());
    EXPECT_EQ(buscas, 1);
    EXPECT_TRUE(baixados.empty());
    EXPECT_TRUE(log.empty());
    ASSERT_TRUE(app.estado().catalogo().has_value());
    EXPECT_EQ(app.estado().catalogo()->front().id, "antigo");
}

}  // namespace
}  // namespace nuvra::dorvi
