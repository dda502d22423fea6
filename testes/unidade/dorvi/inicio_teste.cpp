#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "comum/configuracao.h"
#include "dorvi/src/inicio.h"
#include "testes/apoio/caixa.h"

namespace nuvra::dorvi {
namespace {

namespace fs = std::filesystem;

using nuvra::teste::ler_arquivo;

TEST(DorviJson, CompactoComExeEVersaoNessaOrdem) {
    struct Caso {
        std::string exe, esperado;
    } casos[] = {
        {"/opt/Nuvra/NuvraDorvi", R"({"exe":"/opt/Nuvra/NuvraDorvi","versao":"0.2.1"})"},
        {"/tmp/a\"b\\c", R"({"exe":"/tmp/a\"b\\c","versao":"0.2.1"})"},
        {"/tmp/x\ny\x01", R"({"exe":"/tmp/x\ny\u0001","versao":"0.2.1"})"},
        {"/home/joão/Área/NuvraDorvi", R"({"exe":"/home/joão/Área/NuvraDorvi","versao":"0.2.1"})"},
        {"/tmp/\xff/NuvraDorvi", "{\"exe\":\"/tmp/\xEF\xBF\xBD/NuvraDorvi\",\"versao\":\"0.2.1\"}"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.exe);
        EXPECT_EQ(texto_dorvi_json(caso.exe, "0.2.1"), caso.esperado);
    }
}

TEST(DorviJson, CriaAPastaESubstituiOConteudoInteiro) {
    nuvra::teste::Caixa tmp;
    fs::path pasta = tmp / "dados" / "Nuvra";
    escrever_dorvi_json(pasta, "/um/caminho/bem/mais/comprido/que/o/segundo/NuvraDorvi");
    escrever_dorvi_json(pasta, "/b/NuvraDorvi");
    EXPECT_EQ(
        ler_arquivo(pasta / "dorvi.json"),
        R"({"exe":"/b/NuvraDorvi","versao":")" + std::string(nuvra::config::versao_dorvi) + "\"}");
}

TEST(DorviJson, FalhaAoEscreverEIgnorada) {
    nuvra::teste::Caixa tmp;
    std::ofstream(tmp / "arquivo") << "x";
    escrever_dorvi_json(tmp / "arquivo" / "Nuvra", "/a");
    EXPECT_EQ(ler_arquivo(tmp / "arquivo"), "x");
}

}  // namespace
}  // namespace nuvra::dorvi
