#include <gtest/gtest.h>

#include <string>

#include "pasta_teste.h"
#include "plataforma/arquivo.h"
#include "plataforma/windows/remocao.h"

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

// The log is appended to while another program may hold it open, even to delete it.
TEST(ArquivoWindows, AcrescentarCriaSoOArquivoEDivideOComQuemOTemAberto) {
    teste::PastaTeste pasta;
    EXPECT_FALSE(acrescentar_arquivo(pasta.caminho() / "falta" / "dorvi.log", "x"));
    EXPECT_FALSE(std::filesystem::exists(pasta.caminho() / "falta"));

    const auto log = pasta.caminho() / "dorvi.log";
    ASSERT_TRUE(acrescentar_arquivo(log, "1 um\n"));
    HANDLE outro = CreateFileW(log.c_str(), GENERIC_READ | DELETE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(outro, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(acrescentar_arquivo(log, "2 dois\n"));
    CloseHandle(outro);
    EXPECT_EQ(ler(log), "1 um\n2 dois\n");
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

TEST(ArquivoWindows, RemoverArvoreApagaTudoEContaOQueRemoveu) {
    teste::PastaTeste pasta;
    const auto arvore = pasta.caminho() / L"versão";
    std::filesystem::create_directories(arvore / "a" / "b");
    escrever(arvore / "a" / "b" / "x", "x");
    escrever(arvore / "y", "y");
    const auto r = remover_arvore(arvore);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, 5u);
    EXPECT_FALSE(std::filesystem::exists(arvore));
    EXPECT_EQ(remover_arvore(arvore), Resultado<std::uintmax_t>(0u));
    escrever(pasta.caminho() / "solto", "z");
    EXPECT_EQ(remover_arvore(pasta.caminho() / "solto"), Resultado<std::uintmax_t>(1u));
}

// Wine makes no junctions, and will not remove a link to a folder that holds anything, so the
// choice the removal makes from a listing's attributes is checked here apart from the calls
// that act on it.
TEST(ArquivoWindows, RemocaoNuncaEntraNumaLigacao) {
    const struct {
        DWORD atributos;
        Remocao esperada;
    } casos[] = {
        {FILE_ATTRIBUTE_DIRECTORY, Remocao::pasta},
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY, Remocao::pasta},
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, Remocao::ligacao_pasta},
        {FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_HIDDEN,
         Remocao::ligacao_pasta},
        {FILE_ATTRIBUTE_REPARSE_POINT, Remocao::arquivo},
        {FILE_ATTRIBUTE_NORMAL, Remocao::arquivo},
        {FILE_ATTRIBUTE_ARCHIVE, Remocao::arquivo},
    };
    for (const auto& c : casos)
        EXPECT_EQ(como_remover(c.atributos), c.esperada) << c.atributos;
}

// Folders here ignore letter case beyond ASCII too.
TEST(ArquivoWindows, ChaveDeNomeJuntaOQueOSistemaTomaPorUmSo) {
    EXPECT_TRUE(nomes_como_no_windows());
    for (const auto& [a, b] : {std::pair{"app.EXE", "APP.exe"},
                               {"\xC3\x89.txt", "\xC3\xA9.txt"},
                               {"\xD0\x96", "\xD0\xB6"},
                               {"1.0-rc", "1.0-RC"}})
        EXPECT_TRUE(mesmo_nome(a, b)) << a << " " << b;
    for (const auto& [a, b] : {std::pair{"a", "b"}, {"e.txt", "\xC3\xA9.txt"}, {"1.0", "1.0-rc"}})
        EXPECT_FALSE(mesmo_nome(a, b)) << a << " " << b;
}

}  // namespace
}  // namespace nuvra::plataforma
