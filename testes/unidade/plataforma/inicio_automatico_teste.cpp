/*
 * Checks that registering a program to start with the session writes an autostart desktop entry
 * whose Exec reads back as the exact executable path plus "--bandeja". It also checks which folder
 * such entries go to, given XDG_CONFIG_HOME and HOME. Each registration runs in its own
 * teste::Caixa with XDG_CONFIG_HOME pointed at it, and the file written is parsed with GLib and
 * checked with desktop-file-validate.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "plataforma/inicio_automatico.h"
#include "plataforma/linux/desktop/inicio_automatico.h"
#include "testes/apoio/caixa.h"
#include "testes/apoio/processo.h"

namespace nuvra::plataforma {
namespace {

namespace fs = std::filesystem;

// Reads Exec back the way a session starting the entry does: string escapes, then field codes,
// then the quoting.
std::vector<std::string> argumentos_de_exec(const fs::path& entrada) {
    GKeyFile* arquivo = g_key_file_new();
    EXPECT_TRUE(g_key_file_load_from_file(arquivo, entrada.c_str(), G_KEY_FILE_NONE, nullptr));
    // g_key_file_get_string undoes the key file's string escapes. A missing key gives null, which
    // leaves the line empty, so the parse below fails the test.
    gchar* exec = g_key_file_get_string(arquivo, "Desktop Entry", "Exec", nullptr);
    g_key_file_free(arquivo);
    std::string linha;
    for (const char* c = exec; c && *c; ++c) {
        // Only "%%" is collapsed to "%". Any other field code is kept, so the "%u" case passes
        // only if the writer doubled its "%".
        if (c[0] == '%' && c[1] == '%') ++c;
        linha += *c;
    }
    g_free(exec);
    gchar** argv = nullptr;
    // g_shell_parse_argv undoes the quoting and splits the words, which gives the program path as
    // the first element.
    EXPECT_TRUE(g_shell_parse_argv(linha.c_str(), nullptr, &argv, nullptr)) << linha;
    std::vector<std::string> saida;
    for (gchar** a = argv; a && *a; ++a)
        saida.emplace_back(*a);
    g_strfreev(argv);
    return saida;
}

TEST(Autostart, ExecDevolveOCaminhoExatoEABandeja) {
    struct Caso {
        std::string exe, lido;
    } casos[] = {
        {"/opt/Nuvra/NuvraDorvi", "/opt/Nuvra/NuvraDorvi"},
        {"/opt/Nuvra Dorvi/NuvraDorvi", "/opt/Nuvra Dorvi/NuvraDorvi"},
        {"/tmp/a\"b$c`d\\e'f/NuvraDorvi", "/tmp/a\"b$c`d\\e'f/NuvraDorvi"},
        {"/tmp/100%u/NuvraDorvi", "/tmp/100%u/NuvraDorvi"},
        {"/home/joão/NuvraDorvi", "/home/joão/NuvraDorvi"},
        {"/tmp/\xff/NuvraDorvi", "/tmp/\xEF\xBF\xBD/NuvraDorvi"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.exe);
        teste::Caixa caixa;
        {
            teste::Variavel config("XDG_CONFIG_HOME", caixa.raiz().string());
            registrar_inicio_automatico("Nuvra Dorvi", caso.exe, "--bandeja");
        }
        const fs::path entrada = caixa / "autostart" / "nuvra-dorvi.desktop";
        EXPECT_EQ(argumentos_de_exec(entrada), (std::vector<std::string>{caso.lido, "--bandeja"}));
        const auto validar = teste::rodar({"desktop-file-validate", entrada.string()});
        EXPECT_EQ(validar.codigo, 0) << validar.texto;
    }
}

TEST(Autostart, PastaDaConfiguracaoDoUsuario) {
    struct Caso {
        const char* xdg;
        const char* home;
        std::optional<fs::path> esperado;
    } casos[] = {
        {"/c", "/h", fs::path("/c/autostart")},
        {nullptr, "/h", fs::path("/h/.config/autostart")},
        {"", "/h", fs::path("/h/.config/autostart")},
        {"relativo", "/h", fs::path("/h/.config/autostart")},
        {nullptr, nullptr, std::nullopt},
        {nullptr, "", std::nullopt},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.xdg ? caso.xdg : "(none)") + " " +
                     (caso.home ? caso.home : "(none)"));
        EXPECT_EQ(pasta_autostart(caso.xdg, caso.home), caso.esperado);
    }
}

}  // namespace
}  // namespace nuvra::plataforma
