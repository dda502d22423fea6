#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "servico/src/caminhos_ocupados.h"

namespace nuvra::servico {
namespace {

struct Entrada {
    std::string nome;
    bool pasta;
};

// Whether each entry, in order, may still be written beside those before it.
std::vector<bool> tomadas(RegrasNomes regras, const std::vector<Entrada>& entradas) {
    CaminhosOcupados ocupados(regras);
    std::vector<bool> r;
    for (const auto& e : entradas)
        r.push_back(ocupados.tomar(e.nome, e.pasta));
    return r;
}

TEST(CaminhosOcupados, OQueSeEncontraComUmaEntradaAnteriorEsperaSuaVez) {
    for (const auto regras : {RegrasNomes::posix, RegrasNomes::windows}) {
        EXPECT_EQ(tomadas(regras, {{"a.txt", false}, {"b/c.txt", false}, {"a.txt", false}}),
                  (std::vector<bool>{true, true, false}));
        EXPECT_EQ(tomadas(regras, {{"a", false}, {"a/b.txt", false}}),
                  (std::vector<bool>{true, false}));
        EXPECT_EQ(tomadas(regras, {{"a/b.txt", false}, {"a", false}}),
                  (std::vector<bool>{true, false}));
        EXPECT_EQ(tomadas(regras, {{"a", true}, {"a/b.txt", false}, {"a", true}, {"", true}}),
                  (std::vector<bool>{true, true, true, true}));
    }
}

// Which file a short name such as "LONGFI~1.TXT" names is known only once the long names beside
// it are written, in a folder or as a folder: such an entry waits for every one before it, in
// either order. Only Windows' folders hold short names.
TEST(CaminhosOcupados, NomeCurtoDoWindowsEsperaSuaVez) {
    const std::vector<Entrada> entradas = {{"longfilename.txt", false},
                                           {"pasta longa/a.txt", false},
                                           {"LONGFI~1.TXT", false},
                                           {"x/PASTAL~1/b.txt", false},
                                           {"PASTAL~1", true}};
    EXPECT_EQ(tomadas(RegrasNomes::windows, entradas),
              (std::vector<bool>{true, true, false, false, false}));
    EXPECT_EQ(tomadas(RegrasNomes::posix, entradas),
              (std::vector<bool>{true, true, true, true, true}));
    EXPECT_EQ(tomadas(RegrasNomes::windows, {{"LONGFI~1.TXT", false}, {"longfilename.txt", false}})
                  .front(),
              false);
}

}  // namespace
}  // namespace nuvra::servico
