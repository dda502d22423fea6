// Menu entries made and removed by the real service.
#include <gtest/gtest.h>

#include "apoio.h"
#include "plataforma/linux/entrada_desktop.h"
#include "servico/src/atalho.h"

namespace nuvra::teste {
namespace {

// The display name "Jogo: A Volta?" keeps its ":" and "?" in Name=, but the entry's file name
// drops them: "Jogo A Volta.desktop".
TEST(Atalhos, CriadosValidosERemovidosSoOsDoPrograma) {
    // False leaves NUVRA_SERVICO_RAIZ unset, so ProgramFiles and ProgramData point into the caixa
    // and menu entries are written.
    ServicoNaCaixa s(false);
    const auto zip = fazer_zip(s.caixa / "p.zip", {{"bin/jogo", "j"}});
    const auto sha = sha256_arquivo(zip);
    ASSERT_EQ(instalar(s.socket, {"jogo", "Jogo: A Volta?", "1.0", sha, "bin/jogo"}, zip)["ok"],
              true);
    // A second program from the same zip, whose entry must outlive the uninstall of "jogo".
    ASSERT_EQ(instalar(s.socket, {"jogo-bar", "Jogo Bar", "2", sha, "bin/jogo"}, zip)["ok"], true);
    // The program's files live under ProgramFiles/Nuvra.
    EXPECT_TRUE(fs::is_regular_file(s.programas / "jogo" / "1.0" / "bin" / "jogo"));

    const auto entrada = s.menu / "Jogo A Volta.desktop";
    const std::string texto = ler_arquivo(entrada);
    EXPECT_NE(texto.find("\nName=Jogo: A Volta?\n"), std::string::npos) << texto;
    EXPECT_NE(
        texto.find("\nIcon=" + (s.programas / "jogo" / "1.0" / "bin" / "jogo").string() + "\n"),
        std::string::npos)
        << texto;
    EXPECT_EQ(plataforma::argumentos_exec(texto), (std::vector<std::string>{"--abrir", "jogo"}));
    // desktop-file-validate must exit with 0; its messages go to standard error.
    rodar("desktop-file-validate '" + entrada.string() + "' >&2");
    const std::string alvo = (binario_servico().parent_path() / "NuvraDorvi").string();
    EXPECT_NE(texto.find("Exec=\"" + alvo + "\" --abrir jogo\n"), std::string::npos) << texto;

    // A new name leaves the old entry; entries of others, and names that are not exactly
    // "*.desktop", stay.
    ASSERT_EQ(instalar(s.socket, {"jogo", "Jogo Novo", "1.1", sha, "bin/jogo"}, zip)["ok"], true);
    // Each of these files runs exactly "--abrir jogo", so only its name or place sets it apart
    // from jogo's own entries.
    const std::string de_jogo = "[Desktop Entry]\nType=Application\nName=x\nExec=y --abrir jogo\n";
    gravar_arquivo(s.menu / "de-outro.desktop", de_jogo);
    gravar_arquivo(s.menu / "MAIUSCULO.DESKTOP", de_jogo);
    gravar_arquivo(s.menu / ".desktop", de_jogo);
    gravar_arquivo(s.menu / "com-mais.desktop", "[Desktop Entry]\nExec=y --abrir jogo %U\n");
    fs::create_directories(s.menu / "sub");
    gravar_arquivo(s.menu / "sub" / "dentro.desktop", de_jogo);

    EXPECT_EQ(pedir(s.socket, {{"op", "desinstalar"}, {"id", "jogo"}}),
              (nlohmann::json{{"ok", true}, {"resultado", nullptr}}));
    std::vector<std::string> restantes;
    for (const auto& e : fs::directory_iterator(s.menu))
        restantes.push_back(e.path().filename().string());
    std::ranges::sort(restantes);
    // Entries named exactly "*.desktop" directly in the menu folder, whose Exec arguments are
    // exactly "--abrir jogo", go with the uninstall. "de-outro.desktop" is among them, while
    // "com-mais.desktop" stays because of its extra "%U".
    EXPECT_EQ(restantes,
              (std::vector<std::string>{".desktop", "Jogo Bar.desktop", "MAIUSCULO.DESKTOP",
                                        "com-mais.desktop", "sub"}));
}

// With NUVRA_SERVICO_RAIZ set, the install writes no applications folder under dados.
TEST(Atalhos, NenhumComRaizDoServico) {
    ServicoNaCaixa s;
    const auto zip = fazer_zip(s.caixa / "p.zip", {{"app", "a"}});
    ASSERT_EQ(instalar_pacote(s.socket, "app", "1", "app", zip)["ok"], true);
    EXPECT_FALSE(fs::exists(s.dados / "applications"));
}

}  // namespace
}  // namespace nuvra::teste
