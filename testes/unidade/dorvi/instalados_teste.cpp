#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "dorvi/src/instalados.h"
#include "testes/apoio/caixa.h"

namespace nuvra::dorvi {
namespace {

using nuvra::teste::gravar_arquivo;
using nuvra::teste::ler_arquivo;
using nuvra::teste::Variavel;

// The pids of this process's children, zombies included, read from /proc.
std::string filhos() {
    std::string todos;
    for (const auto& tarefa : std::filesystem::directory_iterator("/proc/self/task")) {
        todos += ler_arquivo(tarefa.path() / "children");
    }
    return todos;
}

TEST(RaizApps, ComoAsVariaveisMandam) {
    const struct {
        std::optional<std::string> local, program_files;
        std::filesystem::path esperado;
    } casos[] = {
        {"", "/pf", "/dados/Nuvra/apps"},           {"qualquer", std::nullopt, "/dados/Nuvra/apps"},
        {std::nullopt, "/pf", "/pf/Nuvra"},         {std::nullopt, "", "Nuvra"},
        {std::nullopt, std::nullopt, "/opt/Nuvra"},
    };
    Variavel xdg("XDG_DATA_HOME", "/dados");
    for (const auto& caso : casos) {
        Variavel local("NUVRA_APPS_LOCAL", caso.local);
        Variavel pf("ProgramFiles", caso.program_files);
        EXPECT_EQ(raiz_apps(), caso.esperado);
    }
}

class Instalados : public ::testing::Test {
  protected:
    nuvra::teste::Caixa pasta;
    Variavel local{"NUVRA_APPS_LOCAL", std::nullopt};
    Variavel pf{"ProgramFiles", pasta.raiz().string()};
    std::filesystem::path raiz = pasta / "Nuvra";

    void instalar(const std::string& id, std::string_view atual) {
        gravar_arquivo(raiz / id / "atual.json", atual);
    }
    // A script that writes its working folder where the test can read it.
    std::filesystem::path script(const std::filesystem::path& caminho) {
        gravar_arquivo(caminho, "#!/bin/sh\npwd > \"$DORVI_TESTE_SAIDA\"\n");
        std::filesystem::permissions(caminho, std::filesystem::perms::owner_all);
        return caminho;
    }
};

TEST_F(Instalados, LeituraDoAtualJson) {
    const struct {
        const char* texto;
        std::optional<Instalado> esperado;
    } casos[] = {
        {R"({"versao":"1.0","exe":"a.sh"})", Instalado{"1.0", "a.sh", std::nullopt, false}},
        {R"({"versao":"1.0","exe":"a.sh","anterior":"0.9","fixada":true,"outra":1})",
         Instalado{"1.0", "a.sh", "0.9", true}},
        {" \n{\"versao\":\"1.0\",\"exe\":\"a.sh\"}\n",
         Instalado{"1.0", "a.sh", std::nullopt, false}},
        {R"({"versao":"1.0","versao":"2.0","exe":"a.sh"})", std::nullopt},
        {R"({"versao":"1.0","exe":"a.sh"}x)", std::nullopt},
        {"\xEF\xBB\xBF{\"versao\":\"1.0\",\"exe\":\"a.sh\"}", std::nullopt},
        {"{\"versao\":\"1.0\",\"exe\":\"\xff\"}", std::nullopt},
        {R"({"exe":"a.sh"})", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& caso : casos) {
        instalar("app", caso.texto);
        EXPECT_EQ(ler_instalado("app"), caso.esperado) << caso.texto;
    }
}

TEST_F(Instalados, IdForaDaRegraNaoAbreArquivo) {
    // Files that a path built from a bad id would reach.
    instalar("App", R"({"versao":"1.0","exe":"a.sh"})");
    gravar_arquivo(raiz / "atual.json", R"({"versao":"1.0","exe":"a.sh"})");
    for (const std::string& id : std::vector<std::string>{"App", "", "..", std::string(41, 'a')}) {
        EXPECT_EQ(ler_instalado(id), std::nullopt) << id;
        EXPECT_EQ(abrir_programa(id), falha(std::string(texto_programa_invalido))) << id;
    }
    EXPECT_EQ(abrir_programa("ausente"), falha(std::string(texto_programa_nao_instalado)));
    instalar("quebrado", R"({"versao":"1.0","versao":"1.1","exe":"a.sh"})");
    EXPECT_EQ(abrir_programa("quebrado"), falha(std::string(texto_programa_nao_instalado)));
    // A folder in place of atual.json cannot be read.
    std::filesystem::create_directories(raiz / "pasta" / "atual.json");
    EXPECT_EQ(ler_instalado("pasta"), std::nullopt);
    EXPECT_EQ(abrir_programa("pasta"), falha(std::string(texto_programa_nao_instalado)));
}

// Windows opens "com1" or "nul" as a device; here they are folders like any other.
TEST_F(Instalados, IdsQueSaoDispositivosNoWindowsSaoComunsAqui) {
    for (const std::string id : {"com1", "lpt0", "nul"}) {
        instalar(id, R"({"versao":"1.0","exe":"a.sh"})");
        EXPECT_EQ(ler_instalado(id), (Instalado{"1.0", "a.sh", std::nullopt, false})) << id;
    }
}

TEST_F(Instalados, AbreNaPastaDoExecutavel) {
    const auto saida = pasta / "saida.txt";
    Variavel v("DORVI_TESTE_SAIDA", saida.string());
    const struct {
        const char* exe;  // as JSON text
        std::filesystem::path pasta_esperada;
    } casos[] = {
        {"iniciar.sh", raiz / "app" / "1.0"},
        {"bin/sub/iniciar.sh", raiz / "app" / "1.0" / "bin" / "sub"},
        {R"(bin\\sub\\iniciar.sh)", raiz / "app" / "1.0" / "bin" / "sub"},
    };
    for (const auto& caso : casos) {
        std::filesystem::remove(saida);
        script(caso.pasta_esperada / "iniciar.sh");
        instalar("app", std::string(R"({"versao":"1.0","exe":")") + caso.exe + "\"}");
        ASSERT_EQ(abrir_programa("app"), Resultado<void>());
        // The program runs on by itself; wait for what it writes.
        for (int i = 0; i < 500 && ler_arquivo(saida).empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(ler_arquivo(saida), caso.pasta_esperada.string() + "\n");
        // Once the script has ended it must be reaped, not left as a zombie.
        for (int i = 0; i < 500 && !filhos().empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(filhos(), "");
    }
}

TEST_F(Instalados, ExecutavelQueNaoIniciaDaOTextoProprio) {
    std::filesystem::create_directories(raiz / "app" / "1.0");
    gravar_arquivo(raiz / "app" / "1.0" / "sem-permissao.sh", "#!/bin/sh\n");
    for (const char* exe : {"", "ausente.sh", "sem-permissao.sh"}) {
        instalar("app", std::string(R"({"versao":"1.0","exe":")") + exe + "\"}");
        EXPECT_EQ(abrir_programa("app"), falha(std::string(texto_nao_abriu))) << exe;
    }
}

}  // namespace
}  // namespace nuvra::dorvi
