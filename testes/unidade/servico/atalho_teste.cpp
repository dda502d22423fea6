/*
 * Checks how criar_atalho picks the icon for the menu entry it writes. If the program folder's
 * atual.json names a version and an executable, that file becomes the icon. Otherwise the icon
 * falls back to the service executable. The entry is compared byte for byte with
 * texto_entrada_desktop.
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
#include "servico/src/atalho.h"

namespace nuvra::servico {
namespace {

using namespace std::string_literals;
using Args = std::vector<std::string>;

TEST(Atalho, IconeDoAtualJsonOuDoAplicativo) {
    namespace fs = std::filesystem;
    const auto pasta = fs::temp_directory_path() / ("nuvra-icone-" + std::to_string(getpid()));
    // The order is programs folder, executable folder, menu folder.
    const Raizes raizes{pasta / "programas", pasta / "bin", pasta / "menu"};
    const auto app = raizes.programas / "app";
    const auto alvo = raizes.pasta_exe / "NuvraDorvi";
    const struct {
        std::string nome;
        std::function<void()> preparar;
        fs::path icone;
    } casos[] = {
        // Reading a folder fails: no record, and the shortcut is still made.
        {"pasta", [&] { fs::create_directories(app / "atual.json"); }, alvo},
        {"barra-invertida",
         [&] {
             fs::create_directories(app);
             // The backslash in "bin\\jogo" becomes a path separator, so the icon is
             // programas/app/1.0/bin/jogo.
             std::ofstream(app / "atual.json") << R"({"versao":"1.0","exe":"bin\\jogo"})";
         },
         app / "1.0" / "bin" / "jogo"},
    };
    for (const auto& c : casos) {
        // Each case starts from an empty folder, so no case sees what another left behind.
        fs::remove_all(pasta);
        c.preparar();
        // The result is not checked: only the file it leaves is.
        criar_atalho(raizes, "app", "Jogo");
        std::ifstream f(*raizes.menu_iniciar / "Jogo.desktop", std::ios::binary);
        const std::string texto{std::istreambuf_iterator<char>(f), {}};
        EXPECT_EQ(texto, plataforma::texto_entrada_desktop({"Jogo", alvo, "app", c.icone}))
            << c.nome;
    }
    fs::remove_all(pasta);
}

}  // namespace
}  // namespace nuvra::servico
