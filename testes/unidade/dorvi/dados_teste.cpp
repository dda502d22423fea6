#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "dorvi/src/dados.h"
#include "dorvi/src/inicio.h"
#include "testes/apoio/caixa.h"

namespace nuvra::dorvi {
namespace {

using nuvra::teste::gravar_arquivo;
using nuvra::teste::ler_arquivo;

class Log : public ::testing::Test {
  protected:
    nuvra::teste::Caixa pasta;
    nuvra::teste::PastaDadosDoUsuario dados{pasta.raiz()};
    std::filesystem::path log = pasta / "Nuvra" / "dorvi.log";
    std::filesystem::path antigo = pasta / "Nuvra" / "dorvi.log.1";
};

TEST_F(Log, LinhaComSegundosEspacoTextoSemEscapes) {
    std::filesystem::create_directories(log.parent_path());
    const auto antes = agora_unix();
    escrever_log("atualizar x: falhou\ncom quebra \"aspas\"");
    escrever_log("segunda");
    const auto depois = agora_unix();

    const std::string texto = ler_arquivo(log);
    const auto espaco = texto.find(' ');
    ASSERT_NE(espaco, std::string::npos);
    const auto segundos = std::stoull(texto.substr(0, espaco));
    EXPECT_GE(segundos, antes);
    EXPECT_LE(segundos, depois);
    EXPECT_EQ(std::to_string(segundos), texto.substr(0, espaco)) << "no leading zeros";
    EXPECT_TRUE(texto.substr(espaco).starts_with(" atualizar x: falhou\ncom quebra \"aspas\"\n"));
    EXPECT_TRUE(texto.ends_with(" segunda\n"));
    EXPECT_EQ(texto.find('\r'), std::string::npos);
}

TEST_F(Log, GiraSoAcimaDe262144Bytes) {
    const struct {
        std::size_t tamanho;
        bool gira;
    } casos[] = {{262144, false}, {262145, true}};
    for (const auto& caso : casos) {
        gravar_arquivo(antigo, "geração anterior");
        gravar_arquivo(log, std::string(caso.tamanho, 'a'));
        escrever_log("nova");
        if (caso.gira) {
            EXPECT_EQ(ler_arquivo(antigo), std::string(caso.tamanho, 'a'));
            EXPECT_TRUE(ler_arquivo(log).ends_with(" nova\n"));
            EXPECT_LT(std::filesystem::file_size(log), 100u);
        } else {
            EXPECT_EQ(ler_arquivo(antigo), "geração anterior");
            const auto texto = ler_arquivo(log);
            EXPECT_EQ(texto.find_first_not_of('a'), caso.tamanho);
            EXPECT_TRUE(texto.ends_with(" nova\n"));
        }
    }
}

TEST_F(Log, SemPastaDeDadosNadaAconteceENadaECriado) {
    escrever_log("perdida");
    EXPECT_FALSE(std::filesystem::exists(log.parent_path()));
}

#ifndef _WIN32
// A link planted where the app's files go points at someone else's file: it is neither appended
// to nor rewritten.
TEST_F(Log, LigacaoNoLugarDoArquivoNaoESeguida) {
    const auto alheio = pasta / "de-outro";
    gravar_arquivo(alheio, "intacto");
    std::filesystem::create_directories(log.parent_path());
    for (const char* nome : {"dorvi.log", "dorvi.json"})
        std::filesystem::create_symlink(alheio, log.parent_path() / nome);
    escrever_log("linha");
    escrever_dorvi_json(log.parent_path(), "/a/NuvraDorvi");
    EXPECT_EQ(ler_arquivo(alheio), "intacto");
    EXPECT_TRUE(std::filesystem::is_regular_file(
        std::filesystem::symlink_status(log.parent_path() / "dorvi.json")));
}
#endif

}  // namespace
}  // namespace nuvra::dorvi
