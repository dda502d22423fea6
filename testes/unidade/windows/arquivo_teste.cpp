#include <gtest/gtest.h>

#include <string>

#include "pasta_teste.h"
#include "plataforma/arquivo.h"

namespace nuvra::plataforma {
namespace {

using teste::escrever;
using teste::ler;

TEST(ArquivoWindows, LeituraRecusaOQueNaoEArquivoOuPassaDoLimite) {
    teste::PastaTeste pasta;
    escrever(pasta.caminho() / "dez", "0123456789");
    std::filesystem::create_directory(pasta.caminho() / "pasta");
    struct Caso {
        std::filesystem::path nome;
        std::uint64_t limite;
        FalhaLeitura falha;
    };
    for (const auto& c :
         {Caso{"falta", 100, FalhaLeitura::nao_encontrado},
          Caso{"pasta", 100, FalhaLeitura::invalido}, Caso{"dez", 9, FalhaLeitura::invalido}}) {
        auto lido = ler_arquivo_regular(pasta.caminho() / c.nome, c.limite);
        ASSERT_FALSE(lido) << c.nome;
        EXPECT_EQ(lido.error(), c.falha) << c.nome;
    }
    auto lido = ler_arquivo_regular(pasta.caminho() / "dez", 10);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->vista(), "0123456789");
}

TEST(ArquivoWindows, LeituraEmBlocosEntregaOArquivoInteiro) {
    teste::PastaTeste pasta;
    std::string grande(3 * 1024 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < grande.size(); ++i)
        grande[i] = static_cast<char>(i * 31);
    escrever(pasta.caminho() / "grande", grande);
    std::string juntado;
    ASSERT_TRUE(ler_em_blocos(pasta.caminho() / "grande", grande.size(),
                              [&](std::string_view b) { juntado += b; }));
    EXPECT_EQ(juntado, grande);
    auto inteiro = ler_arquivo_regular(pasta.caminho() / "grande", grande.size());
    ASSERT_TRUE(inteiro);
    EXPECT_EQ(inteiro->vista(), grande);
}

TEST(ArquivoWindows, SubstituirCriaAsPastasETrocaOConteudoSemDeixarRestos) {
    teste::PastaTeste pasta;
    const auto alvo = pasta.caminho() / L"ç" / "b" / "atual.json";
    ASSERT_TRUE(substituir_arquivo(alvo, "primeiro"));
    ASSERT_TRUE(substituir_arquivo(alvo, "segundo"));
    EXPECT_EQ(ler(alvo), "segundo");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(alvo.parent_path()), {}), 1);
}

TEST(ArquivoWindows, PrivadoSubstituiUmArquivoDeixadoNoLugar) {
    teste::PastaTeste pasta;
    const auto alvo = pasta.caminho() / "nuvra-dorvi-setup.exe";
    escrever(alvo, "plantado antes, e mais longo");
    ASSERT_TRUE(gravar_arquivo_privado(alvo, "novo"));
    EXPECT_EQ(ler(alvo), "novo");
}

TEST(ArquivoWindows, TrocarPastasTrocaOsConteudosENaoDeixaANomeDeLado) {
    teste::PastaTeste pasta;
    const auto a = pasta.caminho() / "a";
    const auto b = pasta.caminho() / "b";
    std::filesystem::create_directories(a);
    std::filesystem::create_directories(b);
    escrever(a / "x", "de a");
    escrever(b / "x", "de b");
    ASSERT_TRUE(trocar_pastas(a, b));
    EXPECT_EQ(ler(a / "x"), "de b");
    EXPECT_EQ(ler(b / "x"), "de a");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pasta.caminho()), {}), 2);
}

TEST(ArquivoWindows, ArquivoNovoSubstituiOConteudoAnterior) {
    teste::PastaTeste pasta;
    const auto alvo = pasta.caminho() / "entrada.txt";
    escrever(alvo, "conteúdo antigo e longo");
    auto novo = ArquivoNovo::criar(alvo, 0644);
    ASSERT_TRUE(novo) << novo.error();
    ASSERT_TRUE(novo->escrever("curto"));
    ASSERT_TRUE(novo->assentar());
    ASSERT_TRUE(novo->fechar());
    EXPECT_EQ(ler(alvo), "curto");
}

}  // namespace
}  // namespace nuvra::plataforma
