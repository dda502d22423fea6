// Start-menu shortcuts through the stand-in PowerShell, which records the script and writes a
// real shell link with the shell's own object, so the uninstall scans real files.
#include <gtest/gtest.h>

#include "testes/integracao/windows/servico_console.h"

namespace nuvra::teste {
namespace {

// Made before the service, which is given its path.
struct Registro {
    Caixa caixa_registro;
    fs::path scripts = caixa_registro / "scripts.txt";
};

// Without NUVRA_SERVICO_RAIZ the programs go to Wine's own Program Files, which every test
// shares: ids carry this process's id, and what a test installs goes with it.
struct ServicoComMenu : Registro, ServicoConsole {
    ServicoComMenu() : ServicoConsole(true, {{"NUVRA_TESTE_SCRIPTS", utf8(scripts)}}) {}
    ~ServicoComMenu() {
        std::error_code ec;
        for (const auto& id : instalados)
            fs::remove_all(programas() / id, ec);
    }
    nlohmann::json instalar(const std::string& id, const std::string& nome) {
        instalados.push_back(id);
        return pedir(pipe, pedido_instalar(id, nome, do_host(PACOTE_ZIP), "app.exe"));
    }
    std::vector<std::string> instalados;
};

std::string unico(std::string_view id) {
    return std::string(id) + std::to_string(GetCurrentProcessId());
}

std::string script_esperado(const ServicoConsole& s, const std::string& arquivo,
                            const std::string& id, const std::string& nome) {
    return "$s=(New-Object -ComObject WScript.Shell).CreateShortcut('" + utf8(s.menu_iniciar()) +
           "\\" + arquivo + "');$s.TargetPath='" + utf8(s.caixa / "bin" / "NuvraDorvi.exe") +
           "';$s.Arguments='--abrir " + id + "';$s.IconLocation='" +
           utf8(s.programas() / id / "1.0.0" / "app.exe") + "';$s.Description='" + nome +
           "';$s.Save()\n";
}

TEST(AtalhosDoMenu, NomeSemOsCaracteresProibidosEAspasDobradasNoScript) {
    struct Caso {
        std::string nome, arquivo, nome_no_script;
    };
    const Caso casos[] = {
        {"Título: Parte 2?", "Título Parte 2.lnk", "Título: Parte 2?"},
        {"D'Ávila", "D''Ávila.lnk", "D''Ávila"},
        {"Rock\u2019n", "Rock\u2019\u2019n.lnk", "Rock\u2019\u2019n"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ServicoComMenu s;
        const std::string id = unico("foo");
        ASSERT_EQ(s.instalar(id, caso.nome)["ok"], true);
        EXPECT_EQ(ler_arquivo(s.scripts),
                  script_esperado(s, caso.arquivo, id, caso.nome_no_script));
        std::string arquivo = caso.arquivo;
        // The script doubles the quote; the file name holds it once.
        for (const std::string dobro : {"''", "\u2019\u2019"}) {
            if (const auto i = arquivo.find(dobro); i != std::string::npos)
                arquivo.erase(i, dobro.size() / 2);
        }
        EXPECT_TRUE(
            fs::exists(s.menu_iniciar() / fs::path(std::u8string(arquivo.begin(), arquivo.end()))));
    }
}

TEST(AtalhosDoMenu, DesinstalarApagaSoOsAtalhosDoPrograma) {
    ServicoComMenu s;
    const std::string id = unico("foo");
    ASSERT_EQ(s.instalar(id, "Foo").value("ok", false), true);
    ASSERT_EQ(s.instalar(id + "-bar", "Foo Bar").value("ok", false), true);
    // After a change of name the old shortcut stays beside the new one, until the uninstall.
    ASSERT_EQ(s.instalar(id, "Foo Novo").value("ok", false), true);
    fs::copy_file(s.menu_iniciar() / "Foo.lnk", s.menu_iniciar() / "Maiusculas.LNK");
    ASSERT_TRUE(fs::exists(s.menu_iniciar() / "Foo Novo.lnk"));

    EXPECT_EQ(pedir(s.pipe, {{"op", "desinstalar"}, {"id", id}}),
              (nlohmann::json{{"ok", true}, {"resultado", nullptr}}));
    EXPECT_FALSE(fs::exists(s.menu_iniciar() / "Foo.lnk"));
    EXPECT_FALSE(fs::exists(s.menu_iniciar() / "Foo Novo.lnk"));
    EXPECT_TRUE(fs::exists(s.menu_iniciar() / "Foo Bar.lnk"));
    EXPECT_TRUE(fs::exists(s.menu_iniciar() / "Maiusculas.LNK"));
}

TEST(AtalhosDoMenu, ComRaizDoServicoNaoHaMenuNemPowerShell) {
    Caixa registro;
    ServicoConsole s(false, {{"NUVRA_TESTE_SCRIPTS", utf8(registro / "scripts.txt")}});
    ASSERT_EQ(pedir(s.pipe, pedido_instalar("foo", "Foo", do_host(PACOTE_ZIP), "app.exe"))["ok"],
              true);
    EXPECT_EQ(pedir(s.pipe, {{"op", "desinstalar"}, {"id", "foo"}})["ok"], true);
    EXPECT_FALSE(fs::exists(registro / "scripts.txt"));
    EXPECT_FALSE(fs::exists(s.caixa / "dados" / "Microsoft"));
}

// A PowerShell found first on PATH (a folder there that users can write) never runs as the
// service: only the one in the system folder would, and Wine has none.
TEST(AtalhosDoMenu, PowerShellDoPathNaoRoda) {
    Registro registro;
    ServicoConsole s(true, {{"NUVRA_TESTE_SCRIPTS", utf8(registro.scripts)},
                            {"NUVRA_TESTE_POWERSHELL", std::nullopt}});
    const std::string id = unico("path");
    ASSERT_EQ(pedir(s.pipe, pedido_instalar(id, "Path", do_host(PACOTE_ZIP), "app.exe"))["ok"],
              true);
    EXPECT_FALSE(fs::exists(registro.scripts));
    EXPECT_FALSE(fs::exists(s.menu_iniciar() / "Path.lnk"));
    std::error_code ec;
    fs::remove_all(s.programas() / id, ec);
}

}  // namespace
}  // namespace nuvra::teste
