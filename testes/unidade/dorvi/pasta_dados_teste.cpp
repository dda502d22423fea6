// The data folder by the base-directory rules of Linux; Windows asks for its known folder.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "dorvi/src/dados.h"
#include "testes/apoio/caixa.h"

namespace nuvra::dorvi {
namespace {

using nuvra::teste::Variavel;

// Without the variables, the home folder of the user's account: never the temporary folder,
// which every user shares (a folder planted there by another user would take the app's files).
TEST(PastaDados, SegueAsVariaveisDoUsuario) {
    const passwd* conta = getpwuid(geteuid());
    ASSERT_NE(conta, nullptr);
    const std::filesystem::path casa = std::filesystem::path(conta->pw_dir) / ".local" / "share";
    const struct {
        std::optional<std::string> xdg, home;
        std::filesystem::path esperado;
    } casos[] = {
        {"/x/dados", "/casa", "/x/dados/Nuvra"},
        {std::nullopt, "/casa", "/casa/.local/share/Nuvra"},
        {"", "/casa", "/casa/.local/share/Nuvra"},
        {"relativo", "/casa", "/casa/.local/share/Nuvra"},
        {std::nullopt, std::nullopt, casa / "Nuvra"},
        {std::nullopt, "", casa / "Nuvra"},
        {"relativo", "relativa", casa / "Nuvra"},
    };
    for (const auto& caso : casos) {
        Variavel xdg("XDG_DATA_HOME", caso.xdg);
        Variavel home("HOME", caso.home);
        EXPECT_EQ(pasta_dados(), caso.esperado)
            << caso.xdg.value_or("(unset)") << " " << caso.home.value_or("(unset)");
    }
}

}  // namespace
}  // namespace nuvra::dorvi
