// Install, reinstall, upgrade, roll-back and uninstall through the real service, and the
// failures of each request with their exact texts.
#include <gtest/gtest.h>

#include "apoio.h"
#include "comum/instalado.h"

namespace nuvra::teste {
namespace {

nlohmann::json registro(const std::string& versao, const std::string& exe,
                        const std::optional<std::string>& anterior, bool fixada) {
    return {{"ok", true},
            {"resultado",
             {{"versao", versao},
              {"exe", exe},
              {"anterior", anterior ? nlohmann::json(*anterior) : nlohmann::json(nullptr)},
              {"fixada", fixada}}}};
}

class Instalacao : public ::testing::Test {
  protected:
    ServicoNaCaixa s;
    fs::path pacote(const std::string& versao) {
        return fazer_zip(s.caixa / ("jogo-" + versao + ".zip"),
                         {{"bin/jogo", "jogo " + versao}, {"leia.txt", versao}});
    }
    nlohmann::json instalar(const std::string& versao) {
        return instalar_pacote(s.socket, "jogo", versao, "bin/jogo", pacote(versao));
    }
    std::vector<std::string> pastas() {
        std::vector<std::string> r;
        for (const auto& e : fs::directory_iterator(s.programas / "jogo"))
            r.push_back(e.path().filename().string() + (e.is_directory() ? "/" : ""));
        std::ranges::sort(r);
        return r;
    }
    nlohmann::json pedir_id(const std::string& op, const std::string& id) {
        return pedir(s.socket, {{"op", op}, {"id", id}});
    }
};

TEST_F(Instalacao, CicloCompleto) {
    EXPECT_EQ(instalar("1.0"), registro("1.0", "bin/jogo", std::nullopt, false));
    EXPECT_EQ(ler_arquivo(s.programas / "jogo" / "atual.json"),
              "{\n  \"versao\": \"1.0\",\n  \"exe\": \"bin/jogo\",\n  \"anterior\": null,\n"
              "  \"fixada\": false\n}");
    EXPECT_EQ(ler_arquivo(s.programas / "jogo" / "1.0" / "bin" / "jogo"), "jogo 1.0");

    // Reinstalling the installed version keeps no previous one.
    EXPECT_EQ(instalar("1.0"), registro("1.0", "bin/jogo", std::nullopt, false));
    EXPECT_EQ(instalar("1.1"), registro("1.1", "bin/jogo", "1.0", false));
    EXPECT_EQ(pastas(), (std::vector<std::string>{"1.0/", "1.1/", "atual.json"}));
    fs::create_directories(s.programas / "jogo" / "estranha");
    gravar_arquivo(s.programas / "jogo" / "nota.txt", "fica");
    EXPECT_EQ(instalar("1.2"), registro("1.2", "bin/jogo", "1.1", false));
    EXPECT_EQ(pastas(), (std::vector<std::string>{"1.1/", "1.2/", "atual.json", "nota.txt"}));

    EXPECT_EQ(pedir_id("voltar", "jogo"), registro("1.1", "bin/jogo", "1.2", true));
    EXPECT_EQ(pedir_id("voltar", "jogo"), registro("1.2", "bin/jogo", "1.1", true));
    EXPECT_EQ(pedir_id("voltar", "jogo"), registro("1.1", "bin/jogo", "1.2", true));
    // Installing after a roll-back: the rolled-back-to version becomes the previous one.
    EXPECT_EQ(instalar("1.3"), registro("1.3", "bin/jogo", "1.1", false));
    EXPECT_EQ(pastas(), (std::vector<std::string>{"1.1/", "1.3/", "atual.json", "nota.txt"}));

    EXPECT_EQ(pedir_id("desinstalar", "jogo"),
              (nlohmann::json{{"ok", true}, {"resultado", nullptr}}));
    EXPECT_FALSE(fs::exists(s.programas / "jogo"));
    EXPECT_EQ(
        pedir_id("desinstalar", "jogo"),
        nlohmann::json::parse(falha("Não consegui remover. Feche o programa e tente de novo.")));
    // The package files are only read.
    EXPECT_TRUE(fs::exists(s.caixa / "jogo-1.0.zip"));
}

TEST_F(Instalacao, VoltarEDesinstalarRecusam) {
    const struct {
        std::string op, id, erro;
    } casos[] = {
        {"voltar", "Jogo", "Programa inválido."},
        {"voltar", "", "Programa inválido."},
        {"voltar", "a\\b", "Programa inválido."},
        {"voltar", "../x", "Programa inválido."},
        {"desinstalar", "..", "Programa inválido."},
        {"desinstalar", "a/b", "Programa inválido."},
        {"voltar", "nada", "Não instalado."},
        {"desinstalar", "nada", "Não consegui remover. Feche o programa e tente de novo."},
    };
    for (const auto& c : casos)
        EXPECT_EQ(pedir_id(c.op, c.id), nlohmann::json::parse(falha(c.erro))) << c.op << c.id;

    ASSERT_EQ(instalar("1.0")["ok"], true);
    EXPECT_EQ(pedir_id("voltar", "jogo"),
              nlohmann::json::parse(falha("Não há versão anterior guardada.")));
    ASSERT_EQ(instalar("1.1")["ok"], true);
    // The previous version is looked for at the current exe's path.
    fs::rename(s.programas / "jogo" / "1.0" / "bin", s.programas / "jogo" / "1.0" / "outro");
    EXPECT_EQ(pedir_id("voltar", "jogo"),
              nlohmann::json::parse(falha("A versão anterior não está mais no computador.")));
    gravar_arquivo(s.programas / "jogo" / "atual.json", "{\"versao\":\"1.1\"}");
    const auto r = pedir_id("voltar", "jogo");
    EXPECT_EQ(r["ok"], false);
    EXPECT_NE(r["erro"], "Não instalado.");
    gravar_arquivo(s.programas / "jogo" / "atual.json", "\xff");
    EXPECT_EQ(pedir_id("voltar", "jogo"), nlohmann::json::parse(falha("Não instalado.")));
}

// An id that names a device on Windows ("com1" opens the port, as the system) is refused there
// before it is joined to a path; elsewhere such a program is installed and removed as any other.
TEST_F(Instalacao, IdsQueOWindowsAbreComoDispositivo) {
    for (const std::string id : {"com1", "lpt0", "com9", "con", "nul", "aux", "prn"}) {
        if (s.windows()) {
            for (const std::string op : {"voltar", "desinstalar"})
                EXPECT_EQ(pedir_id(op, id), nlohmann::json::parse(falha("Programa inválido.")))
                    << op << " " << id;
            continue;
        }
        ASSERT_EQ(instalar_pacote(s.socket, id, "1.0", "bin/jogo", pacote("1.0"))["ok"], true)
            << id;
        EXPECT_EQ(pedir_id("voltar", id),
                  nlohmann::json::parse(falha("Não há versão anterior guardada.")))
            << id;
        EXPECT_EQ(pedir_id("desinstalar", id),
                  (nlohmann::json{{"ok", true}, {"resultado", nullptr}}))
            << id;
        EXPECT_FALSE(fs::exists(s.programas / id)) << id;
    }
}

TEST_F(Instalacao, AtualJsonIlegivelNaoDerrubaOServico) {
    // A folder in place of atual.json: reading it fails, and the service answers on.
    fs::create_directories(s.programas / "jogo" / "atual.json" / "dentro");
    EXPECT_EQ(pedir_id("voltar", "jogo"), nlohmann::json::parse(falha("Não instalado.")));
    // No previous record; the new one cannot take the folder's place.
    const auto r = instalar("1.0");
    ASSERT_EQ(r["ok"], false) << r;
    EXPECT_TRUE(r["erro"].get<std::string>().find(" (os error ") != std::string::npos) << r;
    EXPECT_EQ(pedir(s.socket, {{"op", "ping"}})["ok"], true);
}

TEST_F(Instalacao, ExeComBarraInvertida) {
    for (const std::string versao : {"1.0", "1.1"})
        ASSERT_EQ(
            instalar_pacote(s.socket, "jogo", versao, "bin\\jogo", pacote(versao)),
            registro(versao, "bin\\jogo",
                     versao == "1.0" ? std::nullopt : std::optional<std::string>("1.0"), false));
    EXPECT_EQ(pedir_id("voltar", "jogo"), registro("1.0", "bin\\jogo", "1.1", true));
}

TEST_F(Instalacao, StagingNaoTomaONomeDeUmaVersao) {
    // "1.0.instalando" is itself a valid version.
    ASSERT_EQ(instalar("1.0.instalando")["ok"], true);
    EXPECT_EQ(instalar("1.0"), registro("1.0", "bin/jogo", "1.0.instalando", false));
    EXPECT_EQ(pastas(), (std::vector<std::string>{"1.0.instalando/", "1.0/", "atual.json"}));
    EXPECT_EQ(pedir_id("voltar", "jogo"), registro("1.0.instalando", "bin/jogo", "1.0", true));

    // A staging folder of the former form, left by a failed install, goes with the next one.
    fs::create_directories(s.programas / "jogo" / "2.0.instalando" / "resto");
    const auto sem_programa = fazer_zip(s.caixa / "sem.zip", {{"outro", "x"}});
    ASSERT_EQ(instalar_pacote(s.socket, "jogo", "2.0", "bin/jogo", sem_programa)["ok"], false);
    EXPECT_EQ(pastas(), (std::vector<std::string>{"1.0.instalando/", "1.0/", "atual.json"}));
}

TEST_F(Instalacao, FalhasDoInstalarNaoMudamNada) {
    const auto zip = pacote("2.0");
    const std::string sha = sha256_arquivo(zip);
    const Programa bom{"jogo", "Jogo", "2.0", sha, "bin/jogo"};
    const std::string m = manifesto({bom});
    std::string alterado = m;
    alterado[alterado.size() - 3] ^= 1;
    const std::string com_ruim = manifesto({bom, {"outro", "O", "1..0", sha, "x"}});
    const auto pasta = s.caixa / "uma-pasta";
    fs::create_directories(pasta);
    fs::create_symlink(zip, s.caixa / "link.zip");
    const std::string dois = manifesto({{"jogo", "J", "2.0", "00", "x"}, bom});
    const std::string maiusculo = manifesto({{"jogo", "J", "2.0",
                                              [&] {
                                                  std::string u = sha;
                                                  for (auto& c : u)
                                                      c = static_cast<char>(std::toupper(c));
                                                  return u;
                                              }(),
                                              "bin/jogo"}});
    const struct {
        std::string manifesto, assinatura, id, arquivo, erro;
    } casos[] = {
        {alterado, assinar(m), "jogo", "/nao/existe",
         "O catálogo recebido não tem a assinatura da Nuvra."},
        {m, "", "jogo", s.caminho(zip), "O catálogo recebido não tem a assinatura da Nuvra."},
        {"[]", assinar("[]"), "jogo", s.caminho(zip), "Catálogo em formato inesperado."},
        {com_ruim, assinar(com_ruim), "jogo", s.caminho(zip), "Catálogo com dados inválidos."},
        {m, assinar(m), "Jogo", s.caminho(zip), "Programa não está no catálogo."},
        {m, assinar(m), "jogo", "/nao/existe", "Arquivo não encontrado."},
        {m, assinar(m), "jogo", s.caminho(pasta), "Arquivo inválido."},
        {dois, assinar(dois), "jogo", s.caminho(zip),
         "O arquivo não confere com o catálogo. Nada foi instalado."},
    };
    std::vector<std::decay_t<decltype(casos[0])>> todos(std::begin(casos), std::end(casos));
    // The Windows service reads only paths on a local disk: the device forms of the very same
    // file are refused as no file at all.
    if (const std::string local = s.caminho(zip); local.size() > 2 && local[1] == ':') {
        for (const std::string prefixo : {"\\\\?\\", "\\\\.\\"})
            todos.push_back({m, assinar(m), "jogo", prefixo + local, "Arquivo não encontrado."});
    }
    for (const auto& c : todos) {
        const auto r = pedir(s.socket, {{"op", "instalar"},
                                        {"manifesto", c.manifesto},
                                        {"assinatura", c.assinatura},
                                        {"id", c.id},
                                        {"arquivo", c.arquivo}});
        EXPECT_EQ(r, nlohmann::json::parse(falha(c.erro))) << c.erro;
        EXPECT_FALSE(fs::exists(s.programas)) << c.erro;
    }
    // Upper-case digits match, and a link to the package is followed.
    const auto r = pedir(s.socket, {{"op", "instalar"},
                                    {"manifesto", maiusculo},
                                    {"assinatura", assinar(maiusculo)},
                                    {"id", "jogo"},
                                    {"arquivo", s.caminho(s.caixa / "link.zip")}});
    EXPECT_EQ(r, registro("2.0", "bin/jogo", std::nullopt, false));
}

// "CON" or "NUL.1" name a device on Windows, never a folder: refused there before anything is
// written, plain versions elsewhere.
TEST_F(Instalacao, VersoesQueOWindowsNaoTemComoPasta) {
    for (const std::string versao : {"CON", "NUL.1", "COM1.0", "lpt9", "Aux.2-rc"}) {
        const auto r = instalar(versao);
        if (s.windows()) {
            EXPECT_EQ(r, nlohmann::json::parse(falha("Pacote inválido."))) << versao;
            EXPECT_FALSE(fs::exists(s.programas / "jogo")) << versao;
        } else {
            EXPECT_EQ(r["ok"], true) << versao << ": " << r;
        }
    }
}

// Where folders ignore case, "1.0-rc" and "1.0-RC" are one folder: the second install takes the
// first one's place, and nothing rolls back onto the folder being served.
TEST_F(Instalacao, VersoesQueSoDiferemNaCaixa) {
    ASSERT_EQ(instalar("1.0-rc")["ok"], true);
    if (s.windows()) {
        EXPECT_EQ(instalar("1.0-RC"), registro("1.0-RC", "bin/jogo", std::nullopt, false));
        EXPECT_EQ(pedir_id("voltar", "jogo"),
                  nlohmann::json::parse(falha("Não há versão anterior guardada.")));
        EXPECT_EQ(ler_arquivo(s.programas / "jogo" / "1.0-RC" / "leia.txt"), "1.0-RC");
        // A record that names the served folder twice, as earlier installs wrote it.
        gravar_arquivo(s.programas / "jogo" / "atual.json",
                       "{\"versao\":\"1.0-RC\",\"exe\":\"bin/jogo\",\"anterior\":\"1.0-rc\"}");
        EXPECT_EQ(pedir_id("voltar", "jogo"),
                  nlohmann::json::parse(falha("A versão anterior não está mais no computador.")));
    } else {
        EXPECT_EQ(instalar("1.0-RC"), registro("1.0-RC", "bin/jogo", "1.0-rc", false));
        EXPECT_EQ(pedir_id("voltar", "jogo"), registro("1.0-rc", "bin/jogo", "1.0-RC", true));
    }
}

// A link among a program's files goes with them; what it points to, outside the programs
// root, stays: in the cleanup of old versions, in a reinstall and in an uninstall.
TEST_F(Instalacao, LigacoesSaoRemovidasSemSeguir) {
    const auto fora = s.caixa / "fora";
    const std::string alvos[] = {"versao-antiga", "ao-lado", "reinstalada", "desinstalada"};
    for (const auto& alvo : alvos)
        gravar_arquivo(fora / alvo / "guardado.txt", "guardado");
    const auto jogo = s.programas / "jogo";
    ASSERT_EQ(instalar("1.0")["ok"], true);
    fs::create_directory_symlink(fora / "versao-antiga", jogo / "1.0" / "dados");
    fs::create_directory_symlink(fora / "ao-lado", jogo / "ligada");
    ASSERT_EQ(instalar("1.1")["ok"], true);
    ASSERT_EQ(instalar("1.2")["ok"], true);
    fs::create_directory_symlink(fora / "reinstalada", jogo / "1.2" / "dados");
    ASSERT_EQ(instalar("1.2")["ok"], true);
    EXPECT_FALSE(fs::exists(fs::symlink_status(jogo / "1.2" / "dados")));
    fs::create_directory_symlink(fora / "desinstalada", jogo / "1.2" / "dados");
    const auto desinstalado = pedir_id("desinstalar", "jogo");
    for (const auto& alvo : alvos)
        EXPECT_EQ(ler_arquivo(fora / alvo / "guardado.txt"), "guardado") << alvo;
    // Wine shows these links as reparse points, but will not remove one while the folder it
    // points to holds anything (Windows does): there the links stay, and the uninstall fails.
    // That the removal takes a link itself is checked apart from the call in the Windows
    // build's own tests (ArquivoWindows.RemocaoNuncaEntraNumaLigacao).
    if (!s.windows()) {
        EXPECT_EQ(desinstalado, (nlohmann::json{{"ok", true}, {"resultado", nullptr}}));
        EXPECT_FALSE(fs::exists(fs::symlink_status(jogo)));
    }
}

TEST_F(Instalacao, ModosDosArquivos) {
    const auto com_modo = [](const std::string& nome, const std::string& dados, int modo) {
        return nlohmann::json{{"nome", nome}, {"dados", dados}, {"modo", modo}};
    };
    nlohmann::json entradas = nlohmann::json::array();
    entradas.push_back(com_modo("bin/", "", 040700));
    entradas.push_back({{"nome", "bin/app"}, {"dados", "x"}});
    entradas.push_back(com_modo("bin/ferramenta", "y", 0104775));
    entradas.push_back(com_modo("dados.txt", "z", 0100600));
    entradas.push_back(com_modo("atalho", "/etc/passwd", 0120777));
    const auto zip = zip_python(s.caixa / "modos.zip", {{"entradas", entradas}});
    ASSERT_EQ(instalar_pacote(s.socket, "modos", "1", "bin/app", zip)["ok"], true);
    const auto v = s.programas / "modos" / "1";
    const auto modo = [](const fs::path& p) {
        return static_cast<unsigned>(fs::symlink_status(p).permissions() & fs::perms::mask);
    };
    EXPECT_EQ(modo(v), 0755u);
    EXPECT_EQ(modo(v / "bin"), 0755u);
    EXPECT_EQ(modo(v / "bin" / "app"), 0755u);
    EXPECT_EQ(modo(v / "bin" / "ferramenta"), 0755u);
    EXPECT_EQ(modo(v / "dados.txt"), 0644u);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(v / "atalho")));
    EXPECT_EQ(ler_arquivo(v / "atalho"), "/etc/passwd");
}

}  // namespace
}  // namespace nuvra::teste
