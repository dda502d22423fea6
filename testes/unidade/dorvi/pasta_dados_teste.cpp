// The data folder by the base-directory rules of Linux; Windows asks for its known folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "ambiente.h"
#include "dorvi/src/dados.h"

namespace nuvra::dorvi {
namespace {

using teste::Variavel;

TEST(PastaDados, SegueAsVariaveisDoUsuario) {
    const auto tmp = std::filesystem::temp_directory_path();
    const struct {
        std::optional<std::string> xdg, home;
        std::filesystem::path esperado;
    } casos[] = {
        {"/x/dados", "/casa", "/x/dados/Nuvra"},
        {std::nullopt, "/casa", "/casa/.local/share/Nuvra"},
        {"", "/casa", "/casa/.local/share/Nuvra"},
        {"relativo", "/casa", "/casa/.local/share/Nuvra"},
        {std::nullopt, std::nullopt, tmp / "Nuvra"},
        {std::nullopt, "", tmp / "Nuvra"},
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
