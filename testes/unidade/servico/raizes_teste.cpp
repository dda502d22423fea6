/*
 * Checks how the service folders follow the environment, plus its log file and the file reader's
 * handling of things that are not readable packages. Ambiente changes environment variables for
 * one case and restores them when it goes out of scope. pasta_temporaria gives each test a
 * per-process folder that the test removes at its end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "servico/src/raizes.h"
#include "servico/src/versoes.h"

namespace nuvra::servico {
namespace {

namespace fs = std::filesystem;

// Sets or unsets the variables for one case and puts the old values back.
class Ambiente {
  public:
    void definir(const char* nome, std::optional<std::string> valor) {
        // Only the first change to a name records its value, so several changes still restore the
        // value from before all of them.
        if (!guardados_.contains(nome)) {
            const char* v = std::getenv(nome);
            guardados_[nome] = v ? std::optional<std::string>(v) : std::nullopt;
        }
        if (valor)
            setenv(nome, valor->c_str(), 1);
        else
            unsetenv(nome);
    }
    // Restores every name in the map, setting or unsetting it to match what was recorded.
    ~Ambiente() {
        for (const auto& [nome, valor] : guardados_)
            valor ? setenv(nome.c_str(), valor->c_str(), 1) : unsetenv(nome.c_str());
    }

  private:
    std::map<std::string, std::optional<std::string>> guardados_;
};

TEST(Raizes, PastasSegundoOAmbiente) {
    using O = std::optional<std::string>;
    // Per case: NUVRA_SERVICO_RAIZ, ProgramFiles and ProgramData (nullopt means unset), then the
    // expected programs folder, menu folder and service data folder.
    const struct {
        O raiz, arquivos, dados;
        std::string programas;
        O menu;
        std::string pasta_dados;
    } casos[] = {
        {std::nullopt, std::nullopt, std::nullopt, "/opt/Nuvra",
         "/usr/local/share/applications/Nuvra", "/var/lib/Nuvra"},
        {std::nullopt, "/pf", "/pd", "/pf/Nuvra", "/pd/applications/Nuvra", "/pd/Nuvra"},
        {"/minha/raiz", "/pf", "/pd", "/minha/raiz", std::nullopt, "/pd/Nuvra"},
        {"", std::nullopt, std::nullopt, "", std::nullopt, "/var/lib/Nuvra"},
        {std::nullopt, "", "", "Nuvra", "applications/Nuvra", "Nuvra"},
    };
    for (const auto& c : casos) {
        Ambiente amb;
        amb.definir("NUVRA_SERVICO_RAIZ", c.raiz);
        amb.definir("ProgramFiles", c.arquivos);
        amb.definir("ProgramData", c.dados);
        const Raizes r = resolver_raizes();
        EXPECT_EQ(r.programas, fs::path(c.programas));
        EXPECT_EQ(r.menu_iniciar, c.menu ? std::optional<fs::path>(*c.menu) : std::nullopt);
        EXPECT_EQ(pasta_dados_servico(), fs::path(c.pasta_dados));
        // The executable folder comes from /proc/self/exe and does not depend on any of these
        // variables.
        EXPECT_EQ(r.pasta_exe, fs::canonical("/proc/self/exe").parent_path());
    }
}

fs::path pasta_temporaria() {
    auto p = fs::temp_directory_path() / ("nuvra-unidade-" + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
}

TEST(Raizes, LogCriaAPastaEAcrescentaLinhas) {
    const auto pasta = pasta_temporaria();
    Ambiente amb;
    amb.definir("ProgramData", (pasta / "fundo").string());
    // The log goes to ProgramData/Nuvra/servico.log, and the Nuvra folder does not exist
    // beforehand.
    escrever_log_servico("serviço iniciado");
    escrever_log_servico("não consegui criar o pipe");
    std::ifstream f(pasta / "fundo" / "Nuvra" / "servico.log", std::ios::binary);
    const std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Only the first five digits of the epoch seconds are compared, so a line written a few
    // seconds earlier still matches.
    const auto agora = std::to_string(std::time(nullptr)).substr(0, 5);
    EXPECT_TRUE(texto.starts_with(agora)) << texto;
    // The first message is still there after the second, so writes append. Lines end in "\n"
    // alone.
    EXPECT_NE(texto.find(" serviço iniciado\n"), std::string::npos) << texto;
    EXPECT_TRUE(texto.ends_with(" não consegui criar o pipe\n")) << texto;
    EXPECT_EQ(texto.find('\r'), std::string::npos);
    fs::remove_all(pasta);
}

TEST(LerArquivo, OQueNaoEUmPacoteLegivel) {
    const auto pasta = pasta_temporaria();
    fs::create_directories(pasta / "pasta");
    std::ofstream(pasta / "ok.zip", std::ios::binary) << "conteúdo";
    // Sparse: only the size matters to the check.
    { std::ofstream(pasta / "grande.zip", std::ios::binary); }
    // The size is 2^32 + 1 bytes, one past what 32 bits can hold.
    fs::resize_file(pasta / "grande.zip", 4'294'967'297ULL);
    ASSERT_EQ(mkfifo((pasta / "fifo").c_str(), 0600), 0);
    // A link to a readable file reads as that file, and a link to a missing one reads as not
    // found.
    fs::create_symlink(pasta / "ok.zip", pasta / "link.zip");
    fs::create_symlink(pasta / "sumiu", pasta / "quebrado.zip");
    const struct {
        std::string nome, resultado;
    } casos[] = {
        {"ok.zip", "conteúdo"},
        {"link.zip", "conteúdo"},
        {"nao-existe.zip", "Arquivo não encontrado."},
        {"quebrado.zip", "Arquivo não encontrado."},
        {"pasta", "Arquivo inválido."},
        {"fifo", "Arquivo inválido."},
        {"grande.zip", "Arquivo inválido."},
    };
    for (const auto& c : casos) {
        const auto r = ler_arquivo(pasta / c.nome);
        EXPECT_EQ(r ? std::string(r->vista()) : r.error(), c.resultado) << c.nome;
    }
    fs::remove_all(pasta);
}

}  // namespace
}  // namespace nuvra::servico
