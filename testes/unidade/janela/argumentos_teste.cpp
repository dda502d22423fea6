#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comum/json_texto.h"
#include "dorvi/src/argumentos.h"
#include "dorvi/src/estado.h"

namespace nuvra::dorvi {
namespace {

using Acao = DecisaoArgumentos::Acao;

TEST(Argumentos, APrimeiraRegraQueValeEAUnica) {
    struct Caso {
        std::vector<std::string> argumentos;
        DecisaoArgumentos esperado;
    } casos[] = {
        {{"/p/NuvraDorvi"}, {Acao::mostrar, ""}},
        {{}, {Acao::mostrar, ""}},
        {{"/p/NuvraDorvi", "--bandeja"}, {Acao::nada, ""}},
        {{"/p/NuvraDorvi", "--abrir", "editor"}, {Acao::abrir, "editor"}},
        {{"/p/NuvraDorvi", "--bandeja", "--abrir", "editor"}, {Acao::abrir, "editor"}},
        {{"/p/NuvraDorvi", "--abrir", "--bandeja"}, {Acao::abrir, "--bandeja"}},
        {{"/p/NuvraDorvi", "--abrir", "a", "--abrir", "b"}, {Acao::abrir, "a"}},
        {{"/p/NuvraDorvi", "--abrir", ""}, {Acao::abrir, ""}},
        {{"/p/NuvraDorvi", "--abrir"}, {Acao::mostrar, ""}},
        {{"/p/NuvraDorvi", "--bandeja", "--abrir"}, {Acao::nada, ""}},
        {{"--abrir", "x"}, {Acao::abrir, "x"}},
        {{"/p/NuvraDorvi", "--ABRIR", "x"}, {Acao::mostrar, ""}},
        {{"/p/NuvraDorvi", "--abrir=x"}, {Acao::mostrar, ""}},
        {{"/p/NuvraDorvi", "-abrir", "x"}, {Acao::mostrar, ""}},
        {{"/p/NuvraDorvi", "--Bandeja"}, {Acao::mostrar, ""}},
        {{"/p/NuvraDorvi", " --bandeja"}, {Acao::mostrar, ""}},
    };
    for (const auto& caso : casos) {
        std::string linha;
        for (const auto& a : caso.argumentos)
            linha += "[" + a + "]";
        SCOPED_TRACE(linha);
        EXPECT_EQ(decidir_argumentos(caso.argumentos), caso.esperado);
    }
}

// Records what the argument handler asks of the application, in order.
class AplicativoFalso : public Aplicativo {
  public:
    std::vector<std::string> chamadas;
    void emitir(std::string_view evento, nlohmann::ordered_json payload) override {
        chamadas.push_back("emitir " + std::string(evento) + " " + texto_json(payload));
    }
    void mostrar_janela() override { chamadas.push_back("mostrar"); }
    void encerrar(int) override { chamadas.push_back("encerrar"); }
    Resultado<void> abrir_url(const std::string&) override { return {}; }
    void no_principal(std::function<void()> tarefa) override { tarefa(); }
    Estado& estado() override { return estado_; }

  private:
    Estado estado_;
};

TEST(Argumentos, ProgramaQueNaoAbreMostraAJanelaEDepoisPedePelaPagina) {
    // Neither id is a valid program id, so opening fails wherever the test runs.
    struct Caso {
        std::vector<std::string> argumentos;
        std::string payload;
    } casos[] = {
        {{"/p/NuvraDorvi", "--abrir", "--bandeja"}, R"({"id":"--bandeja","tipo":"abrir"})"},
        {{"/p/NuvraDorvi", "--abrir", "Com \"Aspas\""}, R"({"id":"Com \"Aspas\"","tipo":"abrir"})"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.payload);
        AplicativoFalso app;
        tratar_argumentos(app, caso.argumentos);
        EXPECT_EQ(app.chamadas,
                  (std::vector<std::string>{"mostrar", "emitir pedido " + caso.payload}));
    }
}

TEST(Argumentos, BandejaNaoFazNadaESemOpcoesMostra) {
    AplicativoFalso bandeja, sem_opcoes;
    tratar_argumentos(bandeja, std::vector<std::string>{"/p/NuvraDorvi", "--bandeja"});
    tratar_argumentos(sem_opcoes, std::vector<std::string>{"/p/NuvraDorvi", "--abrir"});
    EXPECT_TRUE(bandeja.chamadas.empty());
    EXPECT_EQ(sem_opcoes.chamadas, std::vector<std::string>{"mostrar"});
}

}  // namespace
}  // namespace nuvra::dorvi
