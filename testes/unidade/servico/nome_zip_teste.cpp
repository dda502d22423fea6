#include <gtest/gtest.h>

#include <string>

#include "servico/src/nome_zip.h"

namespace nuvra::servico {
namespace {

using namespace std::string_literals;

TEST(CaminhoDaEntrada, ResolveNomesQueFicamDentro) {
    const struct {
        std::string nome;
        std::string relativo;
        bool pasta;
    } casos[] = {
        {"app.exe", "app.exe", false},
        {"bin/app", "bin/app", false},
        {"bin\\sub\\app", "bin/sub/app", false},
        {"a/../b.txt", "b.txt", false},
        {"./x", "x", false},
        {"a/./b//c", "a/b/c", false},
        {"dados/", "dados", true},
        {"dados\\", "dados", true},
        {"a/b/../", "a", true},
        {"..a/b", "..a/b", false},
        {"café/ñ.txt", "café/ñ.txt", false},
        {"NULL/CONSOLE/COM10/LPT00.txt/CONIN", "NULL/CONSOLE/COM10/LPT00.txt/CONIN", false},
        {".oculto/a.b.c", ".oculto/a.b.c", false},
    };
    for (const auto regras : {RegrasNomes::posix, RegrasNomes::windows}) {
        for (const auto& c : casos) {
            const auto r = caminho_da_entrada(c.nome, regras);
            ASSERT_TRUE(r.has_value()) << c.nome;
            EXPECT_EQ(r->relativo.generic_string(), c.relativo) << c.nome;
            EXPECT_EQ(r->pasta, c.pasta) << c.nome;
        }
    }
}

// On every system: a name that starts on a drive, on a network share or at the root, or climbs
// above the top.
TEST(CaminhoDaEntrada, RecusaNomesQueSaemOuTemPrefixo) {
    const std::string casos[] = {
        "",      "../x",           "..",      "a/../../x",    "a\\..\\..\\x", "/etc/passwd",
        "\\x",   "\\\\srv\\share", "//srv/x", "C:x",          "c:\\x",        "Z:/x",
        "a\0b"s, "x\0"s,           "./../x",  "a/b/../../..", "C:",           "z:fora/a.txt",
    };
    for (const auto regras : {RegrasNomes::posix, RegrasNomes::windows}) {
        for (const auto& nome : casos) {
            const auto r = caminho_da_entrada(nome, regras);
            ASSERT_FALSE(r.has_value()) << nome;
            EXPECT_EQ(r.error(), "Pacote com caminho inválido.");
        }
    }
}

// Under Windows' rules a ":" further in names a drive (the path library drops what stands
// before it) or a stream of another file; elsewhere it is a character like any other.
TEST(CaminhoDaEntrada, DoisPontosSoOWindowsRecusa) {
    const struct {
        std::string nome, relativo_posix;
    } casos[] = {
        {"dir/a:b.txt", "dir/a:b.txt"},
        {"x/c:./fora.txt", "x/c:./fora.txt"},
        {"x/C:./sub/fora.txt", "x/C:./sub/fora.txt"},
        {"x/c:/../fora.txt", "x/fora.txt"},
        {"1:um.txt", "1:um.txt"},
        {"bin/app.exe:ads", "bin/app.exe:ads"},
        {"x.txt::$DATA", "x.txt::$DATA"},
        {"./C:x", "C:x"},
    };
    for (const auto& c : casos) {
        const auto r = caminho_da_entrada(c.nome, RegrasNomes::windows);
        ASSERT_FALSE(r.has_value()) << c.nome;
        EXPECT_EQ(r.error(), "Pacote com caminho inválido.");
        // The POSIX rules make POSIX paths: Windows' path library takes "a:" for a drive.
        if (regras_deste_sistema() == RegrasNomes::windows) continue;
        const auto posix = caminho_da_entrada(c.nome, RegrasNomes::posix);
        ASSERT_TRUE(posix.has_value()) << c.nome;
        EXPECT_EQ(posix->relativo.generic_string(), c.relativo_posix);
    }
}

// Names Windows takes as a device, cuts short or cannot hold: refused by its rules, plain
// names elsewhere.
TEST(CaminhoDaEntrada, RegrasDoWindowsRecusamDispositivosEFinsQueEleCorta) {
    const std::string casos[] = {
        "NUL",
        "x/COM1",
        "x/nul.txt",
        "con.tar.gz/a",
        "Lpt9",
        "prn",
        "AUX.",
        "aux .txt",
        "COM\xC2\xB9",
        "lpt\xC2\xB3.log",
        "CONIN$",
        "x/conout$.txt",
        "Conin$ .log",
        "COM0",
        "x/lpt0.dll",
        "com0.tar.gz/a",
        "bin/app.exe.",
        "a /b",
        "x.txt ",
        "...",
        "a<b",
        "a>b",
        "a\"b",
        "a|b",
        "a?b",
        "a*b",
        "a\x01"
        "b",
        "tab\tx",
        "fim\x1f",
    };
    for (const auto& nome : casos) {
        const auto r = caminho_da_entrada(nome, RegrasNomes::windows);
        ASSERT_FALSE(r.has_value()) << nome;
        EXPECT_EQ(r.error(), "Pacote com caminho inválido.");
        EXPECT_TRUE(caminho_da_entrada(nome, RegrasNomes::posix).has_value()) << nome;
    }
}

TEST(CaminhoDaEntrada, ParteValidaServeAsVersoes) {
    for (const std::string_view v :
         {"CON", "NUL.1", "COM1.0", "lpt1", "Aux.2-rc", "COM0", "lpt0.1"}) {
        EXPECT_FALSE(parte_valida(v, RegrasNomes::windows)) << v;
        EXPECT_TRUE(parte_valida(v, RegrasNomes::posix)) << v;
    }
    for (const std::string_view v : {"1.0", "1.0-RC", ".5", "CONS.1", "COM00", "LPTA", "CONIN"})
        EXPECT_TRUE(parte_valida(v, RegrasNomes::windows)) << v;
}

// Windows' short names: an 8.3 name with a "~" in its first part ("LONGFI~1.TXT" on its own
// file systems, "LONG~LMQ.TXT" under Wine) may be another name of a long name's file. Lengths
// count characters: a short name may hold accented letters.
TEST(TalvezNomeCurto, SoNomes83ComTilNaPrimeiraParte) {
    for (const std::string_view nome :
         {"LONGFI~1.TXT", "longfi~1.txt", "LONG~LMQ.TXT", "DADO~LXP", "A~1", "AB~1.T",
          "\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89~1.\xc3\x89\xc3\x89\xc3\x89"}) {
        EXPECT_TRUE(talvez_nome_curto(nome, RegrasNomes::windows)) << nome;
        EXPECT_FALSE(talvez_nome_curto(nome, RegrasNomes::posix)) << nome;
    }
    for (const std::string_view nome : {"longfilename.txt", "LONGFI~1.HTML", "LONGFIL~12.TXT",
                                        "A~1.B.C", "app.t~1", "LONGFI1.TXT", "~.txt.bak"})
        EXPECT_FALSE(talvez_nome_curto(nome, RegrasNomes::windows)) << nome;
}

TEST(DentroDe, SoCaminhosAbaixoDaPasta) {
    const std::filesystem::path staging = "/s/1~instalando";
    EXPECT_EQ(dentro_de(staging, "a/b"), staging / "a/b");
    EXPECT_EQ(dentro_de(staging / "", "a"), staging / "a");
    EXPECT_EQ(dentro_de(staging, ""), staging);
    for (const std::filesystem::path fora : {"/etc/passwd", "a/../../x", "..", "./a"})
        EXPECT_EQ(dentro_de(staging, fora), std::unexpected("Pacote com caminho inválido."))
            << fora;
}

}  // namespace
}  // namespace nuvra::servico
