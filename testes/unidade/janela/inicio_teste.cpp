#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <glib.h>
#include <gtest/gtest.h>

#include "comum/configuracao.h"
#include "dorvi/src/inicio.h"

namespace nuvra::dorvi {
namespace {

namespace fs = std::filesystem;

std::string ler(const fs::path& arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

struct PastaTemporaria {
    fs::path caminho;
    PastaTemporaria() {
        char modelo[] = "/tmp/dorvi-inicio-XXXXXX";
        caminho = mkdtemp(modelo);
    }
    ~PastaTemporaria() { fs::remove_all(caminho); }
};

TEST(DorviJson, CompactoComExeEVersaoNessaOrdem) {
    struct Caso {
        std::string exe, esperado;
    } casos[] = {
        {"/opt/Nuvra/NuvraDorvi", R"({"exe":"/opt/Nuvra/NuvraDorvi","versao":"0.2.1"})"},
        {"/tmp/a\"b\\c", R"({"exe":"/tmp/a\"b\\c","versao":"0.2.1"})"},
        {"/tmp/x\ny\x01", R"({"exe":"/tmp/x\ny\u0001","versao":"0.2.1"})"},
        {"/home/joão/Área/NuvraDorvi", R"({"exe":"/home/joão/Área/NuvraDorvi","versao":"0.2.1"})"},
        {"/tmp/\xff/NuvraDorvi", "{\"exe\":\"/tmp/\xEF\xBF\xBD/NuvraDorvi\",\"versao\":\"0.2.1\"}"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.exe);
        EXPECT_EQ(texto_dorvi_json(caso.exe, "0.2.1"), caso.esperado);
    }
}

TEST(DorviJson, CriaAPastaESubstituiOConteudoInteiro) {
    PastaTemporaria tmp;
    fs::path pasta = tmp.caminho / "dados" / "Nuvra";
    escrever_dorvi_json(pasta, "/um/caminho/bem/mais/comprido/que/o/segundo/NuvraDorvi");
    escrever_dorvi_json(pasta, "/b/NuvraDorvi");
    EXPECT_EQ(ler(pasta / "dorvi.json"), R"({"exe":"/b/NuvraDorvi","versao":")" +
                                             std::string(nuvra::config::versao_dorvi) + "\"}");
}

TEST(DorviJson, FalhaAoEscreverEIgnorada) {
    PastaTemporaria tmp;
    std::ofstream(tmp.caminho / "arquivo") << "x";
    escrever_dorvi_json(tmp.caminho / "arquivo" / "Nuvra", "/a");
    EXPECT_EQ(ler(tmp.caminho / "arquivo"), "x");
}

// Reads Exec back the way a session starting the entry does: string escapes, then field codes,
// then the quoting.
std::vector<std::string> argumentos_de_exec(const fs::path& entrada) {
    GKeyFile* arquivo = g_key_file_new();
    EXPECT_TRUE(g_key_file_load_from_file(arquivo, entrada.c_str(), G_KEY_FILE_NONE, nullptr));
    gchar* exec = g_key_file_get_string(arquivo, "Desktop Entry", "Exec", nullptr);
    g_key_file_free(arquivo);
    std::string linha;
    for (const char* c = exec; c && *c; ++c) {
        if (c[0] == '%' && c[1] == '%') ++c;
        linha += *c;
    }
    g_free(exec);
    gchar** argv = nullptr;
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
        PastaTemporaria tmp;
        escrever_autostart(tmp.caminho / "autostart", caso.exe);
        fs::path entrada = tmp.caminho / "autostart" / "nuvra-dorvi.desktop";
        EXPECT_EQ(argumentos_de_exec(entrada), (std::vector<std::string>{caso.lido, "--bandeja"}));
        std::string comando = "desktop-file-validate '" + entrada.string() + "' 2>&1";
        FILE* validar = popen(comando.c_str(), "r");
        char saida[2048] = {};
        std::size_t n = fread(saida, 1, sizeof saida - 1, validar);
        saida[n] = 0;
        EXPECT_EQ(pclose(validar), 0) << saida;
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
}  // namespace nuvra::dorvi
