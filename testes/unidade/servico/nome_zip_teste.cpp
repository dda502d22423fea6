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
        {"NULL/CONSOLE/COM10/LPT0.txt", "NULL/CONSOLE/COM10/LPT0.txt", false},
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

// On every system: a drive or a stream in any component would leave the folder (the path
// library drops what stands before a drive) or write into another file.
TEST(CaminhoDaEntrada, RecusaNomesQueSaemOuTemPrefixo) {
    const std::string casos[] = {
        "",
        "../x",
        "..",
        "a/../../x",
        "a\\..\\..\\x",
        "/etc/passwd",
        "\\x",
        "\\\\srv\\share",
        "//srv/x",
        "C:x",
        "c:\\x",
        "Z:/x",
        "a\0b"s,
        "x\0"s,
        "./../x",
        "a/b/../../..",
        "x/c:./fora.txt",
        "x/C:./fora.txt",
        "x/c:./sub/fora.txt",
        "x/c:/../fora.txt",
        "a/C:/b",
        "1:um.txt",
        "bin/app.exe:ads",
        "x.txt::$DATA",
    };
    for (const auto regras : {RegrasNomes::posix, RegrasNomes::windows}) {
        for (const auto& nome : casos) {
            const auto r = caminho_da_entrada(nome, regras);
            ASSERT_FALSE(r.has_value()) << nome;
            EXPECT_EQ(r.error(), "Pacote com caminho inválido.");
        }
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
    for (const std::string_view v : {"CON", "NUL.1", "COM1.0", "lpt1", "Aux.2-rc"}) {
        EXPECT_FALSE(parte_valida(v, RegrasNomes::windows)) << v;
        EXPECT_TRUE(parte_valida(v, RegrasNomes::posix)) << v;
    }
    for (const std::string_view v : {"1.0", "1.0-RC", ".5", "CONS.1", "COM0"})
        EXPECT_TRUE(parte_valida(v, RegrasNomes::windows)) << v;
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
