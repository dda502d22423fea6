// Packages made by real archivers, and hostile ones, through the real service.
#include <gtest/gtest.h>

#include "apoio.h"

namespace nuvra::teste {
namespace {

nlohmann::json entrada(const std::string& nome, const std::string& dados = "",
                       const std::string& metodo = "deflated") {
    return {{"nome", nome}, {"dados", dados}, {"metodo", metodo}};
}

nlohmann::json descricao(std::vector<nlohmann::json> entradas,
                         nlohmann::json mais = nlohmann::json::object()) {
    mais["entradas"] = std::move(entradas);
    return mais;
}

class Pacotes : public ::testing::Test {
  protected:
    ServicoNaCaixa s;
    fs::path fonte() {
        const auto d = s.caixa / "fonte";
        if (!fs::exists(d)) {
            gravar_arquivo(d / "bin" / "app", std::string(20000, 'a') + "fim");
            gravar_arquivo(d / "café" / "ñoño.txt", "acentos");
            gravar_arquivo(d / "leia.txt", "leia");
            fs::create_directories(d / "vazia");
        }
        return d;
    }
};

const std::vector<std::string> arvore_fonte = {"bin/",          "bin/app",  "café/",
                                               "café/ñoño.txt", "leia.txt", "vazia/"};

TEST_F(Pacotes, ArquivadoresReais) {
    const auto d = fonte().string();
    // Info-ZIP's zip stores the UTF-8 bytes without the UTF-8 flag: such names are code page 437.
    const std::vector<std::string> arvore_cp437 = {
        "bin/", "bin/app", "caf├⌐/", "caf├⌐/├▒o├▒o.txt", "leia.txt", "vazia/"};
    const struct {
        std::string nome, comando;
        bool cp437;
    } casos[] = {
        {"zip", "cd '" + d + "' && LC_ALL=C.UTF-8 zip -q -r '{}' .", true},
        {"zip-guardado", "cd '" + d + "' && LC_ALL=C.UTF-8 zip -q -r -0 '{}' .", true},
        {"zip-fluxo", "cd '" + d + "' && LC_ALL=C.UTF-8 zip -q -r - . | cat > '{}'", true},
        // ZIP64 sizes in the directory, though nothing needs them.
        {"zip64", "cd '" + d + "' && LC_ALL=C.UTF-8 zip -q -r -fz '{}' .", true},
        {"7z", "cd '" + d + "' && 7z a -tzip -bd -bso0 -bsp0 '{}' .", false},
        {"7z-guardado", "cd '" + d + "' && 7z a -tzip -mx=0 -bd -bso0 -bsp0 '{}' .", false},
        {"7z-utf8", "cd '" + d + "' && 7z a -tzip -mcu=on -bd -bso0 -bsp0 '{}' .", false},
    };
    int versao = 0;
    for (const auto& c : casos) {
        const auto zip = s.caixa / (c.nome + ".zip");
        std::string comando = c.comando;
        comando.replace(comando.find("{}"), 2, zip.string());
        rodar(comando);
        const std::string v = std::to_string(++versao);
        const auto r = instalar_pacote(s.socket, "arq", v, "bin/app", zip);
        ASSERT_EQ(r["ok"], true) << c.nome << ": " << r;
        const auto& esperada = c.cp437 ? arvore_cp437 : arvore_fonte;
        EXPECT_EQ(arvore(s.programas / "arq" / v), esperada) << c.nome;
        EXPECT_EQ(ler_arquivo(s.programas / "arq" / v / esperada[3]), "acentos") << c.nome;
    }
}

TEST_F(Pacotes, ZipfileDoPython) {
    const struct {
        std::string nome, exe;
        nlohmann::json descricao;
        std::vector<std::string> arvore;
    } casos[] = {
        {"guardado", "app", descricao({entrada("app", "x", "stored")}), {"app"}},
        {"descritor",
         "d/app",
         descricao({entrada("d/"), entrada("d/app", std::string(70000, 'q')),
                    entrada("ç.txt", "u", "stored")},
                   {{"descritor", true}}),
         {"d/", "d/app", "ç.txt"}},
        // "café.txt" in code page 437 (é = 0x82), without the UTF-8 flag.
        {"cp437",
         "app",
         descricao({entrada("app", "x"), {{"nome_hex", "636166822e747874"}, {"dados", "y"}}}),
         {"app", "café.txt"}},
        // Without the flag even bytes that happen to be valid UTF-8 are code page 437.
        {"cp437-parece-utf8",
         "app",
         descricao({entrada("app", "x"), {{"nome_hex", "636166c3a92e747874"}, {"dados", "y"}}}),
         {"app", "caf├⌐.txt"}},
        // A Unicode Path field for the very name stored stands in for it.
        {"caminho-unicode",
         "app",
         descricao({entrada("app", "x"),
                    {{"nome_hex", "636166822e747874"}, {"unicode", "ção.txt"}, {"dados", "y"}}}),
         {"app", "ção.txt"}},
        {"caminhos",
         "app",
         descricao({entrada("app", "x"), entrada("a/../b.txt", "b"), entrada("./x", "x"),
                    entrada("p\\q\\r.txt", "r"), entrada("so/pasta/")}),
         {"app", "b.txt", "p/", "p/q/", "p/q/r.txt", "so/", "so/pasta/", "x"}},
    };
    int versao = 0;
    for (const auto& c : casos) {
        const auto zip = zip_python(s.caixa / (c.nome + ".zip"), c.descricao);
        const std::string v = std::to_string(++versao);
        const auto r = instalar_pacote(s.socket, "py", v, c.exe, zip);
        ASSERT_EQ(r["ok"], true) << c.nome << ": " << r;
        EXPECT_EQ(arvore(s.programas / "py" / v), c.arvore) << c.nome;
    }
}

nlohmann::json entradas_com(const nlohmann::json& ruim) {
    return descricao({entrada("antes.txt", "a"), ruim});
}

// The second entry's local header says otherwise than the central directory.
nlohmann::json local_diferente(nlohmann::json mudar) {
    mudar["indice"] = 1;
    return descricao({entrada("antes.txt", "a"), entrada("app", std::string(300, 'x'))},
                     {{"local", mudar}});
}

TEST_F(Pacotes, HostisRecusadosSemEscreverFora) {
    const std::string caminho = "Pacote com caminho inválido.", corrompido = "Pacote corrompido.";
    const struct {
        std::string nome;
        nlohmann::json descricao;
        std::string erro;
    } casos[] = {
        {"sobe", entradas_com(entrada("../fora.txt", "x")), caminho},
        {"sobe-barra-invertida", entradas_com(entrada("a\\..\\..\\fora.txt", "x")), caminho},
        {"absoluto", entradas_com(entrada("/tmp/fora.txt", "x")), caminho},
        {"barra-invertida", entradas_com(entrada("\\fora.txt", "x")), caminho},
        {"unidade", entradas_com(entrada("C:fora.txt", "x")), caminho},
        {"rede", entradas_com(entrada("\\\\srv\\x\\fora.txt", "x")), caminho},
        // Not named "nul": that is a device on Windows, whose service this table also serves.
        {"nul-no-nome", entradas_com({{"nome_hex", "617070002e747874"}, {"dados", "x"}}), caminho},
        {"bzip2", entradas_com(entrada("app", "x", "bzip2")), corrompido},
        {"lzma", entradas_com(entrada("app", "x", "lzma")), corrompido},
        {"assinatura-local", local_diferente({{"assinatura", true}}), corrompido},
        {"nome-local", local_diferente({{"nome", "ppa"}}), corrompido},
        {"metodo-local", local_diferente({{"metodo", 0}}), corrompido},
        {"tamanho-local", local_diferente({{"comprimido", 1}}), corrompido},
    };
    for (const auto& c : casos) {
        const auto zip = zip_python(s.caixa / (c.nome + ".zip"), c.descricao);
        EXPECT_EQ(instalar_pacote(s.socket, "hostil", "1", "app", zip),
                  nlohmann::json::parse(falha(c.erro)))
            << c.nome;
        // The staging folder goes with the failure; nothing else was written.
        EXPECT_EQ(arvore(s.programas), (std::vector<std::string>{"hostil/"})) << c.nome;
        EXPECT_FALSE(fs::exists(s.caixa / "fora.txt"));
        EXPECT_FALSE(fs::exists("/tmp/fora.txt"));
    }
}

// A ":" further in: under Windows a drive, which makes the path library drop what stands before
// it (the service's current folder would be written), or a stream of another file. Elsewhere an
// ordinary character, written where the name says.
TEST_F(Pacotes, DoisPontosNoMeioDoNome) {
    const struct {
        std::string nome, relativo;
    } casos[] = {
        {"x/c:./fora.txt", "x/c:./fora.txt"},
        {"x/C:./sub/fora.txt", "x/C:./sub/fora.txt"},
        {"1:um.txt", "1:um.txt"},
        {"antes.txt:ads", "antes.txt:ads"},
        {"x.txt::$DATA", "x.txt::$DATA"},
    };
    int versao = 0;
    for (const auto& c : casos) {
        const std::string v = std::to_string(++versao);
        const auto zip =
            zip_python(s.caixa / ("dp-" + v + ".zip"), entradas_com(entrada(c.nome, "dentro")));
        const auto r = instalar_pacote(s.socket, "dp", v, "antes.txt", zip);
        if (s.windows()) {
            EXPECT_EQ(r, nlohmann::json::parse(falha("Pacote com caminho inválido."))) << c.nome;
            EXPECT_FALSE(fs::exists(s.programas / "dp" / v)) << c.nome;
        } else {
            ASSERT_EQ(r["ok"], true) << c.nome << ": " << r;
            EXPECT_EQ(ler_arquivo(s.programas / "dp" / v / c.relativo), "dentro") << c.nome;
        }
        EXPECT_FALSE(fs::exists(s.caixa / "fora.txt")) << c.nome;
    }
}

// Devices, names Windows would cut at a trailing point or space, and the characters it reserves:
// refused by the Windows service before they can swallow a file or replace another, plain
// files elsewhere.
TEST_F(Pacotes, NomesQueOWindowsNaoGuarda) {
    const std::string nomes[] = {"NUL",      "x/COM1",        "x/nul.txt",    "Lpt1.log.txt",
                                 "aux .txt", "x.txt ",        "bin/app.exe.", "pasta./y",
                                 "a<b>.txt", "p|q?.txt",      "CONIN$",       "x/conout$.txt",
                                 "COM0",     "x/lpt0.log.txt"};
    int versao = 0;
    for (const auto& nome : nomes) {
        const auto zip =
            zip_python(s.caixa / ("win-" + std::to_string(versao) + ".zip"),
                       descricao({entrada("bin/app.exe", "programa"), entrada(nome, "outro")}));
        const std::string v = std::to_string(++versao);
        const auto r = instalar_pacote(s.socket, "win", v, "bin/app.exe", zip);
        if (s.windows()) {
            EXPECT_EQ(r, nlohmann::json::parse(falha("Pacote com caminho inválido."))) << nome;
            EXPECT_FALSE(fs::exists(s.programas / "win" / v)) << nome;
        } else {
            ASSERT_EQ(r["ok"], true) << nome << ": " << r;
            EXPECT_EQ(ler_arquivo(s.programas / "win" / v / "bin" / "app.exe"), "programa") << nome;
        }
    }
}

// Names that differ only in letter case, beyond ASCII too, are one file where the folders
// ignore case: written one after the other, the later wins, every time.
TEST_F(Pacotes, NomesQueSoDiferemNaCaixaSaoEscritosEmOrdem) {
    const std::vector<std::pair<std::string, std::string>> pares = {
        {"\u00c9", "\u00e9"}, {"\u0416", "\u0436"}, {"\u03a9", "\u03c9"}, {"\u00c7", "\u00e7"},
        {"\u00d1", "\u00f1"}, {"\u0100", "\u0101"}, {"\u00c5", "\u00e5"}, {"\u00d8", "\u00f8"}};
    const std::string maiusculas(300000, 'M'), minusculas(200000, 'm');
    std::vector<nlohmann::json> entradas = {entrada("app", "x")};
    for (const auto& [grande, pequena] : pares) {
        entradas.push_back(entrada(grande + ".txt", maiusculas));
        entradas.push_back(entrada(pequena + ".txt", minusculas));
    }
    const auto zip = zip_python(s.caixa / "caixa.zip", descricao(entradas));
    const auto r = instalar_pacote(s.socket, "caixa", "1", "app", zip);
    ASSERT_EQ(r["ok"], true) << r;
    const auto pasta = s.programas / "caixa" / "1";
    for (const auto& [grande, pequena] : pares) {
        if (s.transporte->distingue_caixa()) {
            EXPECT_EQ(ler_arquivo(pasta / (grande + ".txt")), maiusculas) << grande;
            EXPECT_EQ(ler_arquivo(pasta / (pequena + ".txt")), minusculas) << pequena;
        } else {
            // The first entry named the file; the second wrote it.
            EXPECT_EQ(ler_arquivo(pasta / (grande + ".txt")), minusculas) << grande;
            EXPECT_FALSE(fs::exists(pasta / (pequena + ".txt"))) << pequena;
        }
    }
}

// A short name can name the same file as a long name beside it: the entries are written in
// archive order, so the later one wins, every time. "LONG~LMQ.TXT" is the short name Wine gives
// "longfilename.txt" (Windows' own file systems give "LONGFI~1.TXT"); other folders hold two
// files.
TEST_F(Pacotes, NomeCurtoDoWindowsEEscritoEmOrdem) {
    const std::string longo(300000, 'L'), curto(200000, 'c');
    const struct {
        std::string nome;
        std::vector<nlohmann::json> entradas;
        std::vector<std::string> arvore_windows;
        std::string no_longo_windows;
    } casos[] = {
        // The short name opens the long name's file and writes it.
        {"longo-antes",
         {entrada("app", "x"), entrada("longfilename.txt", longo), entrada("LONG~LMQ.TXT", curto)},
         {"app", "longfilename.txt"},
         curto},
        // The short name is a file of its own before the long name comes.
        {"curto-antes",
         {entrada("app", "x"), entrada("LONG~LMQ.TXT", curto), entrada("longfilename.txt", longo)},
         {"LONG~LMQ.TXT", "app", "longfilename.txt"},
         longo},
    };
    int versao = 0;
    for (const auto& c : casos) {
        const std::string v = std::to_string(++versao);
        const auto zip = zip_python(s.caixa / (c.nome + ".zip"), descricao(c.entradas));
        const auto r = instalar_pacote(s.socket, "curto", v, "app", zip);
        ASSERT_EQ(r["ok"], true) << c.nome << ": " << r;
        const auto pasta = s.programas / "curto" / v;
        if (s.windows()) {
            EXPECT_EQ(arvore(pasta), c.arvore_windows) << c.nome;
            EXPECT_EQ(ler_arquivo(pasta / "longfilename.txt"), c.no_longo_windows) << c.nome;
        } else {
            EXPECT_EQ(ler_arquivo(pasta / "longfilename.txt"), longo) << c.nome;
            EXPECT_EQ(ler_arquivo(pasta / "LONG~LMQ.TXT"), curto) << c.nome;
        }
    }
}

TEST_F(Pacotes, DanificadosOuSemOPrograma) {
    const std::string corrompido = "Pacote corrompido.";
    const std::string sem_programa = "O pacote não tem o programa esperado.";
    const auto grande = entrada("app", std::string(50000, 'g') + "!");
    gravar_arquivo(s.caixa / "vazio.zip", "");
    gravar_arquivo(s.caixa / "texto.zip", "isto não é um arquivo zip, só texto\n");
    gravar_arquivo(s.caixa / "fonte" / "app", "segredo");
    rodar("cd '" + (s.caixa / "fonte").string() + "' && zip -q -P senha '" +
          (s.caixa / "cifrado.zip").string() + "' app");
    zip_python(s.caixa / "multidisco.zip",
               descricao({entrada("app", "x")}, {{"multidisco", true}}));
    zip_python(s.caixa / "tamanho.zip", descricao({grande}, {{"mentir_tamanho", 0}}));
    zip_python(s.caixa / "sem-app.zip", descricao({entrada("outro", "x")}));
    // Two entries of one name and content whose data are the same bytes.
    zip_python(s.caixa / "sobreposto.zip",
               descricao({entrada("app", "x"), entrada("b", "y"), entrada("b", "y")},
                         {{"apontar", nlohmann::json{2, 1}}}));
    zip_python(s.caixa / "nenhuma.zip", descricao({}));
    const struct {
        std::string arquivo, erro;
    } casos[] = {
        {"vazio.zip", corrompido},     {"texto.zip", corrompido},
        {"cifrado.zip", corrompido},   {"multidisco.zip", corrompido},
        {"tamanho.zip", corrompido},   {"sobreposto.zip", corrompido},
        {"sem-app.zip", sem_programa}, {"nenhuma.zip", sem_programa},
    };
    for (const auto& c : casos) {
        fs::remove_all(s.programas);
        EXPECT_EQ(instalar_pacote(s.socket, "dano", "1", "app", s.caixa / c.arquivo),
                  nlohmann::json::parse(falha(c.erro)))
            << c.arquivo;
        EXPECT_EQ(arvore(s.programas), (std::vector<std::string>{"dano/"})) << c.arquivo;
    }
}

TEST_F(Pacotes, DadosDanificadosNaoDeixamStaging) {
    for (const std::string metodo : {"deflated", "stored"}) {
        const auto zip =
            zip_python(s.caixa / (metodo + ".zip"),
                       descricao({entrada("app", std::string(40000, 'd') + "fim", metodo)},
                                 {{"corromper", 0}}));
        const auto r = instalar_pacote(s.socket, "dano", "1", "app", zip);
        ASSERT_EQ(r["ok"], false);
        const std::string erro = r["erro"];
        EXPECT_TRUE(erro == "Invalid checksum" || erro == "corrupt deflate stream" ||
                    erro == "incomplete deflate stream")
            << metodo << ": " << erro;
        if (metodo == "stored") {
            EXPECT_EQ(erro, "Invalid checksum");
        }
        EXPECT_EQ(arvore(s.programas), (std::vector<std::string>{"dano/"})) << metodo;
    }
    const auto bom = fazer_zip(s.caixa / "bom.zip", {{"app", "ok"}});
    ASSERT_EQ(instalar_pacote(s.socket, "dano", "1", "app", bom)["ok"], true);
    EXPECT_EQ(arvore(s.programas / "dano"),
              (std::vector<std::string>{"1/", "1/app", "atual.json"}));
}

// Files are written side by side, yet what lands on disk and the failure reported are those of
// one entry after the other: a later entry of the same path wins, a file that meets a folder
// fails as it would in order, and the lowest failing entry decides the text.
TEST_F(Pacotes, EscritosJuntosComoEmOrdem) {
    const auto com_muitos = [](std::vector<nlohmann::json> fim) {
        std::vector<nlohmann::json> e = {entrada("app", "x")};
        for (int i = 0; i < 40; ++i)
            e.push_back(entrada("m/" + std::to_string(i) + ".txt", std::string(3000 + i, 'm')));
        e.insert(e.end(), fim.begin(), fim.end());
        return e;
    };
    const auto corrompido_em = [&](std::vector<nlohmann::json> fim, int indice) {
        return descricao(com_muitos(std::move(fim)), {{"corromper", indice}});
    };
    const auto ruim = entrada("ruim.bin", std::string(40000, 'r') + "fim");
    const std::vector<std::string> textos_dados = {"Invalid checksum", "corrupt deflate stream",
                                                   "incomplete deflate stream"};
    const struct {
        std::string nome;
        nlohmann::json descricao;
        std::vector<std::string> erros;  // empty: installs
    } casos[] = {
        {"repetido",
         descricao(com_muitos({entrada("dup.txt", "1"), entrada("DUP.txt", "3"),
                               entrada("m/dup.txt", "1"), entrada("dup.txt", "2")})),
         {}},
        {"arquivo-depois-pasta",
         descricao(com_muitos({entrada("a", "arquivo"), entrada("a/b.txt", "b")})),
         // The system's own text: the Linux one, or the Windows one (here as Wine words it).
         {"Not a directory (os error 20)", "Directory name invalid. (os error 267)"}},
        {"dados-antes-do-nome", corrompido_em({ruim, entrada("../fora.txt", "x")}, 41),
         textos_dados},
        {"nome-antes-dos-dados",
         corrompido_em({entrada("../fora.txt", "x"), ruim}, 42),
         {"Pacote com caminho inválido."}},
    };
    int versao = 0;
    for (const auto& c : casos) {
        const auto zip = zip_python(s.caixa / (c.nome + ".zip"), c.descricao);
        const std::string v = std::to_string(++versao);
        const auto r = instalar_pacote(s.socket, "ordem", v, "app", zip);
        EXPECT_FALSE(fs::exists(s.caixa / "fora.txt")) << c.nome;
        if (c.erros.empty()) {
            ASSERT_EQ(r["ok"], true) << c.nome << ": " << r;
            EXPECT_EQ(ler_arquivo(s.programas / "ordem" / v / "dup.txt"), "2");
            // Where case does not count, the two spellings are one file, which the last wrote.
            if (s.transporte->distingue_caixa()) {
                EXPECT_EQ(ler_arquivo(s.programas / "ordem" / v / "DUP.txt"), "3");
            } else {
                EXPECT_FALSE(fs::exists(s.programas / "ordem" / v / "DUP.txt"));
            }
            EXPECT_EQ(ler_arquivo(s.programas / "ordem" / v / "m" / "39.txt"),
                      std::string(3039, 'm'));
            continue;
        }
        ASSERT_EQ(r["ok"], false) << c.nome;
        EXPECT_NE(std::ranges::find(c.erros, r["erro"].get<std::string>()), c.erros.end())
            << c.nome << ": " << r;
        EXPECT_FALSE(fs::exists(s.programas / "ordem" / (v + "~instalando"))) << c.nome;
    }
}

}  // namespace
}  // namespace nuvra::teste
