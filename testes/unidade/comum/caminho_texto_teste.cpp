#include <gtest/gtest.h>

#include <string>

#include "comum/caminho_texto.h"
#include "comum/instalado.h"

namespace nuvra {
namespace {

// Non-ASCII text must name the same file whatever the system's own path form is (bytes or
// UTF-16): the plain char conversions would use a code page where paths are UTF-16.
TEST(CaminhoTexto, TextoVaiECaminhoVolta) {
    for (const std::string texto : {"pasta", "Área de trabalho", "programa-😀.exe", ""}) {
        const auto caminho = caminho_de_texto(texto);
        ASSERT_TRUE(caminho) << texto;
        const auto u8 = caminho->u8string();
        EXPECT_EQ(std::string(u8.begin(), u8.end()), texto) << texto;
        EXPECT_EQ(texto_de_caminho(*caminho), texto) << texto;
    }
}

TEST(CaminhoTexto, ExeDoCatalogoComAsDuasBarrasENomesNaoAscii) {
    const auto caminho = caminho_exe("bin\\versão/ação.exe");
    EXPECT_EQ(texto_de_caminho(caminho.filename()), "ação.exe");
    EXPECT_EQ(texto_de_caminho(caminho.parent_path().filename()), "versão");
    EXPECT_EQ(texto_de_caminho(caminho.parent_path().parent_path()), "bin");
}

}  // namespace
}  // namespace nuvra
