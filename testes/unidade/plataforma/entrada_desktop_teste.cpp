/*
 * Checks how Exec is read from a Linux desktop entry and that generated entries survive a round
 * trip. argumentos_exec returns the arguments after the program in the [Desktop Entry] group, and
 * texto_entrada_desktop builds the entry text that the second test feeds back to it and to
 * desktop-file-validate.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "plataforma/linux/entrada_desktop.h"

namespace nuvra::plataforma {
namespace {

using namespace std::string_literals;
using Args = std::vector<std::string>;

// The program is dropped and only its arguments come back. Spaces around "=", quotes and a CRLF
// ending are handled. Field codes such as %U stay as they are. "\s" splits words like a space,
// while a quoted space does not. An unclosed quote, a missing [Desktop Entry] group or a missing
// Exec gives nullopt. An Exec with no arguments gives an empty list, and an Exec under a Desktop
// Action group does not count.
TEST(Atalho, ArgumentosDoExecSegundoAsRegrasDeCitacao) {
    const struct {
        std::string texto;
        std::optional<Args> args;
    } casos[] = {
        {"[Desktop Entry]\nExec=/usr/bin/x --abrir foo\n", Args{"--abrir", "foo"}},
        {"[Desktop Entry]\nExec = \"/a b/x\" --abrir foo\n", Args{"--abrir", "foo"}},
        {"[Desktop Entry]\nExec=x \"--abrir\" \"foo\"\r\n", Args{"--abrir", "foo"}},
        {"[Desktop Entry]\nExec=x --abrir foo %U\n", Args{"--abrir", "foo", "%U"}},
        {"[Desktop Entry]\nExec=x --abrir foo-bar\n", Args{"--abrir", "foo-bar"}},
        {"[Desktop Entry]\nExec=x --abrir\\sfoo\n", Args{"--abrir", "foo"}},
        {"[Desktop Entry]\nExec=x \"--abrir foo\"\n", Args{"--abrir foo"}},
        {"[Desktop Entry]\nExec=\"x\n", std::nullopt},
        {"[Outro]\nExec=x --abrir foo\n", std::nullopt},
        {"[Desktop Action a]\nExec=x --abrir foo\n[Desktop Entry]\nExec=y\n", Args{}},
        {"Type=Application\n", std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(argumentos_exec(c.texto), c.args) << c.texto;
}

TEST(Atalho, EntradaDesktopValidaELidaDeVolta) {
    // The random seed and the pid keep concurrent runs from sharing a folder.
    const auto pasta =
        std::filesystem::temp_directory_path() /
        ("nuvra-atalho-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         std::to_string(getpid()));
    std::filesystem::create_directories(pasta);
    // Each Atalho is name, target, id and icon. The targets hold spaces, "$", backticks, quotes,
    // backslashes and "%" so that every kind of escaping in Exec is used.
    const Atalho casos[] = {
        {"Jogo", "/opt/nuvra-dorvi/NuvraDorvi", "jogo", "/opt/Nuvra/jogo/1.0/bin/jogo"},
        {" Espaço \\ e\ttab", "/pasta com espaço/$HOME/`x`/\"q\"/a\\b/100%/NuvraDorvi", "a-1",
         "/ícone com espaço/x.png"},
        {"Linha\nDois", "NuvraDorvi", "0", "NuvraDorvi"},
    };
    int n = 0;
    for (const auto& e : casos) {
        const std::string texto = texto_entrada_desktop(e);
        EXPECT_EQ(argumentos_exec(texto), (Args{"--abrir", e.id})) << texto;
        const auto arquivo = pasta / ("entrada" + std::to_string(n++) + ".desktop");
        // The file is written in binary so the text reaches the validator byte for byte.
        std::ofstream(arquivo, std::ios::binary) << texto;
        const std::string comando = "desktop-file-validate '" + arquivo.string() + "' >&2";
        // desktop-file-validate must be on PATH. Its report goes to stderr, and a zero exit status
        // means the entry passed.
        EXPECT_EQ(std::system(comando.c_str()), 0) << texto;
    }
    std::filesystem::remove_all(pasta);
}

}  // namespace
}  // namespace nuvra::plataforma
