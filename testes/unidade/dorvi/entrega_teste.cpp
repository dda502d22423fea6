// Where a file handed to the service waits: a place nobody else can have claimed, gone again
// with the answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "dorvi/src/entrega.h"
#include "testes/apoio/caixa.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace nuvra::dorvi {
namespace {

namespace fs = std::filesystem;
using nuvra::teste::ler_arquivo;
using nuvra::teste::Variavel;

#ifndef _WIN32
// A folder made anew, 0700 and this user's, in TMPDIR whatever already lies there under the
// file's name; never under XDG_RUNTIME_DIR, a RAM file system too small for a large package, even
// when that is the user's own private folder.
TEST(ArquivoDeEntrega, EmPastaPropriaNovaQueSomeDepois) {
    nuvra::teste::Caixa caixa;
    const auto tmp = caixa / "tmp";
    const auto execucao = caixa / "run";
    const auto aberta = caixa / "aberta";
    const auto ligacao = caixa / "ligacao";
    for (const auto& p : {tmp, execucao, aberta})
        fs::create_directories(p);
    fs::permissions(execucao, fs::perms(0700));
    fs::permissions(aberta, fs::perms(0755));
    fs::create_directory_symlink(execucao, ligacao);
    nuvra::teste::gravar_arquivo(tmp / "nuvra-x-1.0.zip" / "de-outro", "x");
    Variavel tmpdir("TMPDIR", tmp.string());

    const struct {
        std::optional<std::string> xdg;
        fs::path base;
    } casos[] = {{execucao.string(), tmp},
                 {std::nullopt, tmp},
                 {"relativa", tmp},
                 {aberta.string(), tmp},
                 {ligacao.string(), tmp}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.xdg.value_or("(unset)"));
        Variavel xdg("XDG_RUNTIME_DIR", caso.xdg);
        fs::path pasta;
        {
            auto arquivo = ArquivoDeEntrega::gravar("nuvra-x-1.0.zip", "pacote");
            ASSERT_TRUE(arquivo) << arquivo.error();
            pasta = arquivo->caminho().parent_path();
            EXPECT_EQ(pasta.parent_path(), caso.base);
            EXPECT_EQ(arquivo->caminho().filename(), "nuvra-x-1.0.zip");
            EXPECT_EQ(ler_arquivo(arquivo->caminho()), "pacote");
            struct stat st {};
            ASSERT_EQ(lstat(pasta.c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 0777, 0700u);
            EXPECT_EQ(st.st_uid, geteuid());
        }
        EXPECT_FALSE(fs::exists(pasta));
    }
    EXPECT_EQ(ler_arquivo(tmp / "nuvra-x-1.0.zip" / "de-outro"), "x");
}
#else
// The user's own temporary folder; only the file goes afterwards.
TEST(ArquivoDeEntrega, NaPastaTemporariaDoUsuario) {
    nuvra::teste::Caixa caixa;
    Variavel tmp("TMP", caixa.raiz().string());
    {
        auto arquivo = ArquivoDeEntrega::gravar("nuvra-x-1.0.zip", "pacote");
        ASSERT_TRUE(arquivo) << arquivo.error();
        EXPECT_TRUE(fs::equivalent(arquivo->caminho().parent_path(), caixa.raiz()));
        EXPECT_EQ(ler_arquivo(arquivo->caminho()), "pacote");
    }
    EXPECT_TRUE(fs::exists(caixa.raiz()));
    EXPECT_TRUE(fs::is_empty(caixa.raiz()));
}
#endif

}  // namespace
}  // namespace nuvra::dorvi
