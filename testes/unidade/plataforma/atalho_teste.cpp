/*
 * Checks the helpers that build and recognise Windows shortcuts: file names stripped of forbidden
 * characters, extension matching, single-quote doubling, the PowerShell line that writes a
 * shortcut, and a scan of shell-link bytes for the counted arguments string. Each test runs a
 * table of cases through one function and prints the input of any failing case.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "plataforma/atalho.h"

namespace nuvra::plataforma {
namespace {

using namespace std::string_literals;
using Args = std::vector<std::string>;

// The nine characters <>:"/\|?* are dropped, and so are the newline and the NUL inside the
// std::string literal. Spaces, apostrophes, the curly apostrophe, accented letters and ".." pass
// through, and a name made only of forbidden characters gives an empty string.
TEST(Atalho, NomeDoArquivoPerdeOsNoveCaracteres) {
    const struct {
        std::string nome, arquivo;
    } casos[] = {
        {"Jogo: A Volta?", "Jogo A Volta"},
        {"a<b>c:d\"e/f\\g|h?i*j", "abcdefghij"},
        {"<>:\"/\\|?*", ""},
        {"D'água ’s", "D'água ’s"},
        {"linha\nnova\0x"s, "linhanovax"},
        {"..", ".."},
    };
    for (const auto& c : casos)
        EXPECT_EQ(nome_arquivo_atalho(c.nome), c.arquivo) << c.nome;
}

// The match is case-sensitive, looks only past the last dot and needs something before that dot,
// so ".lnk" alone and "a.LNK" both fail.
TEST(Atalho, ExtensaoExataDepoisDoUltimoPonto) {
    const struct {
        std::string nome, extensao;
        bool tem;
    } casos[] = {
        {"a.lnk", "lnk", true},           {".lnk", "lnk", false},
        {"a.LNK", "lnk", false},          {"a.lnk.bak", "lnk", false},
        {"a.b.lnk", "lnk", true},         {"lnk", "lnk", false},
        {"x.desktop", "desktop", true},   {".desktop", "desktop", false},
        {"x.desktop~", "desktop", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(tem_extensao(c.nome, c.extensao), c.tem) << c.nome;
}

// Plain apostrophes and the four characters U+2018 to U+201B are doubled. Double quotes, U+201C,
// U+201D and U+2032 stay single.
TEST(Atalho, EscaparAspasDobraSoAsAspasSimples) {
    const struct {
        std::string entrada, saida;
    } casos[] = {
        {"sem aspas \"duplas\" ficam", "sem aspas \"duplas\" ficam"},
        {"D'água", "D''água"},
        {"''", "''''"},
        {"a\u2018b\u2019c\u201Ad\u201Be", "a\u2018\u2018b\u2019\u2019c\u201A\u201Ad\u201B\u201Be"},
        {"\u201C\u201D\u2032", "\u201C\u201D\u2032"},
        {"", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(escapar_aspas(c.entrada), c.saida) << c.entrada;
}

// The apostrophes in the link path and in the description come out doubled inside their
// single-quoted strings, and the id lands in Arguments after "--abrir".
TEST(Atalho, ScriptDoAtalhoEscapaTudoMenosOId) {
    EXPECT_EQ(script_atalho("C:\\Menu\\D'x.lnk", "C:\\P\\NuvraDorvi.exe", "jogo-1",
                            "C:\\Arq\\jogo-1\\1.0\\j.exe", "D'x ’s"),
              "$s=(New-Object -ComObject WScript.Shell).CreateShortcut('C:\\Menu\\D''x.lnk');"
              "$s.TargetPath='C:\\P\\NuvraDorvi.exe';$s.Arguments='--abrir jogo-1';"
              "$s.IconLocation='C:\\Arq\\jogo-1\\1.0\\j.exe';$s.Description='D''x ’’s';$s.Save()");
}

// Shell-link bytes around one counted UTF-16LE string.
std::string lnk_com(const std::u16string& argumentos) {
    // Eight fixed bytes plus 64 filler bytes put the count at offset 72.
    std::string b = "L\0\0\0\x01\x14\x02\0"s + std::string(64, '\x07');
    // The count is two little-endian bytes with a zero high byte, so it is right only for strings
    // under 256 UTF-16 units.
    b.push_back(static_cast<char>(argumentos.size()));
    b.push_back(0);
    for (char16_t u : argumentos) {
        b.push_back(static_cast<char>(u & 0xFF));
        b.push_back(static_cast<char>(u >> 8));
    }
    return b + std::string(16, '\0');
}

// A match needs the counted string to equal "--abrir " plus the id exactly: a prefix ("fo"), a
// longer id, or an id that is only the start of the stored one all fail.
TEST(Atalho, VarreduraDoLnkExigeOTextoContadoInteiro) {
    const std::string foo = lnk_com(u"--abrir foo");
    const std::string foo_bar = lnk_com(u"--abrir foo-bar");
    EXPECT_TRUE(lnk_tem_argumentos(foo, "foo"));
    EXPECT_FALSE(lnk_tem_argumentos(foo, "fo"));
    EXPECT_FALSE(lnk_tem_argumentos(foo, "foo-bar"));
    EXPECT_TRUE(lnk_tem_argumentos(foo_bar, "foo-bar"));
    EXPECT_FALSE(lnk_tem_argumentos(foo_bar, "foo"));
    // The same text without its count (another field quoting it) does not count.
    std::string sem_contagem = foo;
    // Offset 72 holds the count: 5 instead of 11, the length of "--abrir foo", so the count no
    // longer spans the whole text.
    sem_contagem[72] = 5;
    EXPECT_FALSE(lnk_tem_argumentos(sem_contagem, "foo"));
}

}  // namespace
}  // namespace nuvra::plataforma
