#include <gtest/gtest.h>

#include <string>

#include "plataforma/arquivo.h"
#include "plataforma/windows/remocao.h"
#include "testes/apoio/caixa.h"

namespace nuvra::plataforma {
namespace {

using teste::gravar_arquivo;
using teste::ler_arquivo;

TEST(ArquivoWindows, LeituraRecusaOQueNaoEArquivoOuPassaDoLimite) {
    teste::Caixa pasta;
    gravar_arquivo(pasta / "dez", "0123456789");
    std::filesystem::create_directory(pasta / "pasta");
    struct Caso {
        std::filesystem::path nome;
        std::uint64_t limite;
        FalhaLeitura falha;
    };
    for (const auto& c :
         {Caso{"falta", 100, FalhaLeitura::nao_encontrado},
          Caso{"pasta", 100, FalhaLeitura::invalido}, Caso{"dez", 9, FalhaLeitura::invalido}}) {
        auto lido = ler_arquivo_regular(pasta / c.nome, c.limite);
        ASSERT_FALSE(lido) << c.nome;
        EXPECT_EQ(lido.error(), c.falha) << c.nome;
    }
    auto lido = ler_arquivo_regular(pasta / "dez", 10);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->vista(), "0123456789");
}

TEST(ArquivoWindows, LeituraEmBlocosEntregaOArquivoInteiro) {
    teste::Caixa pasta;
    std::string grande(3 * 1024 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < grande.size(); ++i)
        grande[i] = static_cast<char>(i * 31);
    gravar_arquivo(pasta / "grande", grande);
    std::string juntado;
    ASSERT_TRUE(
        ler_em_blocos(pasta / "grande", grande.size(), [&](std::string_view b) { juntado += b; }));
    EXPECT_EQ(juntado, grande);
    auto inteiro = ler_arquivo_regular(pasta / "grande", grande.size());
    ASSERT_TRUE(inteiro);
    EXPECT_EQ(inteiro->vista(), grande);
}

TEST(ArquivoWindows, SubstituirCriaAsPastasETrocaOConteudoSemDeixarRestos) {
    teste::Caixa pasta;
    const auto alvo = pasta / L"ç" / "b" / "atual.json";
    ASSERT_TRUE(substituir_arquivo(alvo, "primeiro"));
    ASSERT_TRUE(substituir_arquivo(alvo, "segundo"));
    EXPECT_EQ(ler_arquivo(alvo), "segundo");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(alvo.parent_path()), {}), 1);
}

TEST(ArquivoWindows, PrivadoSubstituiUmArquivoDeixadoNoLugar) {
    teste::Caixa pasta;
    const auto alvo = pasta / "nuvra-dorvi-setup.exe";
    gravar_arquivo(alvo, "plantado antes, e mais longo");
    ASSERT_TRUE(gravar_arquivo_privado(alvo, "novo"));
    EXPECT_EQ(ler_arquivo(alvo), "novo");
}

TEST(ArquivoWindows, TrocarPastasTrocaOsConteudosENaoDeixaANomeDeLado) {
    teste::Caixa pasta;
    const auto a = pasta / "a";
    const auto b = pasta / "b";
    std::filesystem::create_directories(a);
    std::filesystem::create_directories(b);
    gravar_arquivo(a / "x", "de a");
    gravar_arquivo(b / "x", "de b");
    ASSERT_TRUE(trocar_pastas(a, b));
    EXPECT_EQ(ler_arquivo(a / "x"), "de b");
    EXPECT_EQ(ler_arquivo(b / "x"), "de a");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pasta.raiz()), {}), 2);
}

// The log is appended to while another program may hold it open, even to delete it.
TEST(ArquivoWindows, AcrescentarCriaSoOArquivoEDivideOComQuemOTemAberto) {
    teste::Caixa pasta;
    EXPECT_FALSE(acrescentar_arquivo(pasta / "falta" / "dorvi.log", "x"));
    EXPECT_FALSE(std::filesystem::exists(pasta / "falta"));

    const auto log = pasta / "dorvi.log";
    ASSERT_TRUE(acrescentar_arquivo(log, "1 um\n"));
    HANDLE outro = CreateFileW(log.c_str(), GENERIC_READ | DELETE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(outro, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(acrescentar_arquivo(log, "2 dois\n"));
    CloseHandle(outro);
    EXPECT_EQ(ler_arquivo(log), "1 um\n2 dois\n");
}

TEST(ArquivoWindows, ArquivoNovoSubstituiOConteudoAnterior) {
    teste::Caixa pasta;
    const auto alvo = pasta / "entrada.txt";
    gravar_arquivo(alvo, "conteúdo antigo e longo");
    auto novo = ArquivoNovo::criar(alvo, 0644);
    ASSERT_TRUE(novo) << novo.error();
    ASSERT_TRUE(novo->escrever("curto"));
    ASSERT_TRUE(novo->assentar());
    ASSERT_TRUE(novo->fechar());
    EXPECT_EQ(ler_arquivo(alvo), "curto");
}

TEST(ArquivoWindows, RemoverArvoreApagaTudoEContaOQueRemoveu) {
    teste::Caixa pasta;
    const auto arvore = pasta / L"versão";
    std::filesystem::create_directories(arvore / "a" / "b");
    gravar_arquivo(arvore / "a" / "b" / "x", "x");
    gravar_arquivo(arvore / "y", "y");
    const auto r = remover_arvore(arvore);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, 5u);
    EXPECT_FALSE(std::filesystem::exists(arvore));
    EXPECT_EQ(remover_arvore(arvore), Resultado<std::uintmax_t>(0u));
    gravar_arquivo(pasta / "solto", "z");
    EXPECT_EQ(remover_arvore(pasta / "solto"), Resultado<std::uintmax_t>(1u));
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
