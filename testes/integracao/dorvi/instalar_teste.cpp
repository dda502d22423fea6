#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "apoio_integracao.h"
#include "app_falso.h"
#include "base/sha256.h"
#include "dorvi/src/http.h"
#include "dorvi/src/instalacao.h"
#include "testes/apoio/caixa.h"

namespace nuvra::dorvi {
namespace {

using nuvra::teste::gravar_arquivo;
using nuvra::teste::ler_arquivo;
using nuvra::teste::Variavel;
using teste::chamar;
using teste::entrada;

// One progress event as parsed from its payload.
struct Evento {
    std::string fase;
    std::uint64_t baixado, total;
};

// Download and hand-off against the stand-in, with a socket that plays the service: it checks
// the package file it is given while the request lasts, private in a folder of its own that
// only this user can enter, made for it in the temporary folder.
class Instalar : public ::testing::Test {
  protected:
    nuvra::teste::Caixa pasta;
    std::filesystem::path site = pasta / "site";
    std::filesystem::path tmp = pasta / "tmp";
    teste::ServidorDev servidor{site};
    Variavel endereco{"NUVRA_DORVI_SERVIDOR", servidor.endereco()};
    Variavel pipe{"NUVRA_DORVI_PIPE", (pasta / "servico.sock").string()};
    Variavel tmpdir{"TMPDIR", tmp.string()};
    Variavel sem_pasta_de_execucao{"XDG_RUNTIME_DIR", std::nullopt};
    Variavel xdg{"XDG_DATA_HOME", (pasta / "dados").string()};
    Variavel local{"NUVRA_APPS_LOCAL", "1"};
    teste::AppFalso app;
    // The service's default answer is a success; tests change it per case. The responder adds the
    // closing newline.
    std::string resposta_servico = R"({"ok":true,"resultado":{"versao":"1.0","exe":"iniciar.sh"}})";
    // One entry is pushed for every request the service receives.
    std::vector<std::string> vistos;  // what the service found at `arquivo`, per request
    teste::ServicoFalso servico{
        pasta / "servico.sock", [this](const std::string& linha) {
            const auto pedido = nlohmann::json::parse(linha);
            const std::filesystem::path arquivo = pedido["arquivo"];
            const auto pasta_do_arquivo = arquivo.parent_path();
            struct stat st {
            }, sp{};
            // `lstat` does not follow links, so a symlink counts as not private. The file must be
            // a regular file with mode 0600. Its folder must be a 0700 directory owned by the
            // effective user.
            const bool privado = lstat(arquivo.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                                 (st.st_mode & 0777) == 0600 &&
                                 lstat(pasta_do_arquivo.c_str(), &sp) == 0 && S_ISDIR(sp.st_mode) &&
                                 (sp.st_mode & 0777) == 0700 && sp.st_uid == geteuid();
            vistos.push_back(pasta_do_arquivo.parent_path() == tmp && privado ? ler_arquivo(arquivo)
                                                                              : "(ausente)");
            return resposta_servico + "\n";
        }};

    void SetUp() override { std::filesystem::create_directories(tmp); }

    // Writes the package under `site/pacotes/<id>.zip` and publishes a one-entry catalogue. The
    // hash is the bytes' own unless `sha` is given, which lets a case supply a wrong one. Running
    // "catalogo" stores the catalogue in the app, and the bytes are returned for comparison.
    std::string publicar(const std::string& id, const std::string& bytes, std::uint64_t tamanho = 0,
                         const std::string& consulta = "", std::string sha = "") {
        gravar_arquivo(site / "pacotes" / (id + ".zip"), bytes);
        if (sha.empty()) sha = sha256_hex(bytes);
        servidor.ajustar_catalogo(
            {{"manifesto", teste::manifesto({entrada(id, "1.0", sha, id + ".zip", "iniciar.sh",
                                                     tamanho, consulta)})}});
        EXPECT_TRUE(chamar(app, "catalogo"));
        return bytes;
    }

    // Every event from index `desde` on must be a progress event.
    std::vector<Evento> progresso(std::size_t desde = 0) const {
        std::vector<Evento> r;
        const auto eventos = app.eventos();
        for (std::size_t i = desde; i < eventos.size(); ++i) {
            EXPECT_EQ(eventos[i].nome, "progresso");
            const auto p = nlohmann::json::parse(eventos[i].payload);
            r.push_back({p["fase"], p["baixado"], p["total"]});
        }
        return r;
    }

    bool tmp_vazio() const { return std::filesystem::is_empty(tmp); }
};

// Deterministic filler: the same `n` always gives the same bytes, and they vary with the index.
std::string bytes_de(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 2654435761u) >> 13);
    return s;
}

TEST_F(Instalar, EventosDeProgressoConformeOTotal) {
    const struct {
        const char* nome;
        std::size_t bytes;
        std::uint64_t tamanho;
        const char* consulta;
        std::uint64_t total;
        // The cases pin down the 262144-byte step. 262144 bytes with no size known give no
        // "baixando" event, while 262145 give one. 100 bytes with a known total give one event, at
        // completion. The catalogue's `tamanho` stands in for a missing header.
        int baixando;  // -1: only the rule is checked
    } casos[] = {
        {"com-tamanho", 1000000, 0, "", 1000000, -1},
        {"pequeno", 100, 0, "", 100, 1},
        {"sem-tamanho", 1000000, 0, "?sem_tamanho", 0, -1},
        {"so-do-catalogo", 1000000, 1000000, "?sem_tamanho", 1000000, -1},
        {"justo-no-passo", 262144, 0, "?sem_tamanho", 0, 0},
        {"um-alem-do-passo", 262145, 0, "?sem_tamanho", 0, 1},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const auto conteudo =
            publicar(caso.nome, bytes_de(caso.bytes), caso.tamanho, caso.consulta);
        const auto antes = app.eventos().size();
        // The expected value shows the installed version and exe as the service returned them,
        // plus the previous version, null here, and the pinned flag.
        EXPECT_EQ(chamar(app, "instalar", {{"id", caso.nome}}),
                  R"({"versao":"1.0","exe":"iniciar.sh","anterior":null,"fixada":false})");
        EXPECT_EQ(vistos.back(), conteudo);
        EXPECT_TRUE(tmp_vazio());

        const auto eventos = progresso(antes);
        ASSERT_FALSE(eventos.empty());
        // The last event is always "instalando", with zero counts.
        EXPECT_EQ(eventos.back().fase, "instalando");
        EXPECT_EQ(eventos.back().baixado, 0u);
        EXPECT_EQ(eventos.back().total, 0u);
        std::uint64_t ultimo = 0;
        for (std::size_t i = 0; i + 1 < eventos.size(); ++i) {
            EXPECT_EQ(eventos[i].fase, "baixando");
            EXPECT_EQ(eventos[i].total, caso.total);
            // Each "baixando" event either reaches the total or lies more than one step past the
            // previous one.
            EXPECT_TRUE(eventos[i].baixado == caso.total || eventos[i].baixado - ultimo > 262144)
                << eventos[i].baixado << " after " << ultimo;
            EXPECT_LE(eventos[i].baixado, caso.bytes);
            ultimo = eventos[i].baixado;
        }
        if (caso.baixando >= 0) {
            EXPECT_EQ(eventos.size() - 1, static_cast<std::size_t>(caso.baixando));
        }
        // When the total is known, the last download event reports every byte.
        if (caso.total == caso.bytes) {
            ASSERT_GE(eventos.size(), 2u);
            EXPECT_EQ(eventos[eventos.size() - 2].baixado, caso.bytes);
        }
        if (caso.total == 0 && eventos.size() > 1) {
            EXPECT_GT(eventos[0].baixado, 262144u);
        }
    }
    // After every case, no id is left marked as installing.
    EXPECT_TRUE(app.estado().instalando_vazio());
}

TEST_F(Instalar, DownloadRuimNaoChegaAoServicoNemDeixaArquivo) {
    // 300000 bytes, past one progress step. The cases show the hash is compared without regard to
    // case but must match exactly otherwise: the trailing space fails.
    const auto conteudo = bytes_de(300000);
    std::string maiusculo = sha256_hex(conteudo);
    for (auto& c : maiusculo)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const struct {
        const char* consulta;
        std::string sha;
        Resultado<void> esperado;
    } casos[] = {
        {"?cortar=100000", "", falha(std::string(texto_download_interrompido))},
        {"?sem_tamanho&cortar=100000", "", falha(std::string(texto_download_interrompido))},
        {"?status=404", "", falha(std::string(texto_nao_baixou))},
        {"?status=500", "", falha(std::string(texto_nao_baixou))},
        {"?status=500&cortar=0", "", falha(std::string(texto_nao_baixou))},
        {"", std::string(64, '0'), falha(std::string(texto_nao_confere))},
        {"", sha256_hex(conteudo) + " ", falha(std::string(texto_nao_confere))},
        {"", maiusculo, {}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.consulta + caso.sha);
        publicar("app", conteudo, 0, caso.consulta, caso.sha);
        const auto antes = app.eventos().size();
        const auto pedidos = vistos.size();
        auto r = chamar(app, "instalar", {{"id", "app"}});
        EXPECT_EQ(r.has_value(), caso.esperado.has_value());
        // A failed download never reaches the service and emits only "baixando" events.
        if (!caso.esperado) {
            EXPECT_EQ(r, falha(caso.esperado.error()));
            EXPECT_EQ(vistos.size(), pedidos);
            for (const auto& e : progresso(antes))
                EXPECT_EQ(e.fase, "baixando");
        }
        EXPECT_TRUE(tmp_vazio());
        EXPECT_TRUE(app.estado().instalando_vazio());
    }
}

// A Content-Length of "-5", "+" or "30a000" is ignored, so the total falls back to the catalogue's
// 4242. "+300000" is read as 300000. Announcing 300010 while only 300000 bytes arrive ends as an
// interrupted download.
TEST_F(Instalar, ContentLengthSoValeNaRegraDoApp) {
    const auto conteudo = bytes_de(300000);
    gravar_arquivo(site / "pacotes" / "cru.zip", conteudo);
    const auto tamanho = std::to_string(conteudo.size());
    const struct {
        std::string content_length;
        std::uint64_t total;  // 0: the download fails
    } casos[] = {
        {"-5", 4242},
        {"+", 4242},
        {"30a000", 4242},
        {"+" + tamanho, conteudo.size()},
        {std::to_string(conteudo.size() + 10), 0},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.content_length);
        const auto cru = servidor.ajustar_cru(
            {{"cabeca", "HTTP/1.1 200 OK\r\nContent-Length: " + caso.content_length + "\r\n\r\n"},
             {"arquivo", "cru.zip"}});
        auto item = entrada("cru", "1.0", sha256_hex(conteudo), "cru.zip", "iniciar.sh", 4242);
        // Points straight at the raw listener, with no "{servidor}" placeholder.
        item["url"] = cru + "/cru.zip";
        servidor.ajustar_catalogo({{"manifesto", teste::manifesto({item})}});
        ASSERT_TRUE(chamar(app, "catalogo"));
        const auto antes = app.eventos().size();
        auto r = chamar(app, "instalar", {{"id", "cru"}});
        if (caso.total == 0) {
            EXPECT_EQ(r, falha(std::string(texto_download_interrompido)));
            continue;
        }
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(vistos.back(), conteudo);
        const auto eventos = progresso(antes);
        ASSERT_GE(eventos.size(), 2u);
        EXPECT_EQ(eventos.front().total, caso.total);
    }
}

TEST_F(Instalar, DownloadParadoTerminaInterrompido) {
    // A 300 ms stall limit against a 3000 ms delay. With status 404 and the same delay, the error
    // is the one for a failed download instead.
    usar_limite_parada(std::chrono::milliseconds(300));
    const struct {
        const char* consulta;
        std::string_view esperado;
    } casos[] = {
        {"?atraso_ms=3000", texto_download_interrompido},
        {"?status=404&atraso_ms=3000", texto_nao_baixou},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.consulta);
        publicar("app", bytes_de(5000), 0, caso.consulta);
        EXPECT_EQ(chamar(app, "instalar", {{"id", "app"}}), falha(std::string(caso.esperado)));
        EXPECT_TRUE(tmp_vazio());
    }
    // Restored so that later tests run with a generous stall limit; the service must not have been
    // reached.
    usar_limite_parada(std::chrono::seconds(60));
    EXPECT_TRUE(vistos.empty());
}

TEST_F(Instalar, RecusaDoServicoVoltaInalteradaEApagaOArquivo) {
    const auto conteudo = publicar("app", bytes_de(5000));
    const struct {
        std::string resposta;
        std::string esperado;
    } casos[] = {
        {R"({"ok":false,"erro":"Arquivo inválido."})", "Arquivo inválido."},
        {R"({"ok":true,"resultado":null})", ""},
        {R"({"ok":true,"resultado":{"exe":"a"}})", ""},
    };
    // The service's own error text comes back unchanged. A null result, or a result without
    // "versao", also fails, and in the latter case the error names "versao". In every case the
    // service did see the package, and the file is still removed afterwards.
    for (const auto& caso : casos) {
        resposta_servico = caso.resposta;
        auto r = chamar(app, "instalar", {{"id", "app"}});
        ASSERT_FALSE(r) << caso.resposta;
        if (!caso.esperado.empty()) {
            EXPECT_EQ(r.error(), caso.esperado);
        }
        if (caso.resposta.find("exe") != std::string::npos) {
            EXPECT_NE(r.error().find("versao"), std::string::npos) << r.error();
        }
        EXPECT_EQ(vistos.back(), conteudo) << "the service saw the package";
        EXPECT_TRUE(tmp_vazio());
    }
}

// The temporary folder is shared: another user may hold the package's name there first (here
// a folder, which root cannot remove either). The install goes on beside it.
TEST_F(Instalar, NomeTomadoNaPastaTemporariaNaoImpede) {
    const auto conteudo = publicar("app", bytes_de(5000));
    // The test takes the name `nuvra-<id>-<versao>.zip` inside `tmp` first.
    const auto tomado = tmp / "nuvra-app-1.0.zip";
    gravar_arquivo(tomado / "de-outro", "x");
    auto r = chamar(app, "instalar", {{"id", "app"}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(vistos.back(), conteudo);
    EXPECT_EQ(ler_arquivo(tomado / "de-outro"), "x");
    // Once the other owner's folder is removed, `tmp` is empty, showing the install left nothing
    // behind.
    std::filesystem::remove_all(tomado);
    EXPECT_TRUE(tmp_vazio());
}

TEST_F(Instalar, SegundoPedidoDaMesmaIdEnquantoOPrimeiroCorre) {
    // A 1500 ms delay keeps the first install running while the second request is made.
    publicar("app", bytes_de(10000), 0, "?atraso_ms=1500");
    teste::Chamada primeira(app, "instalar", {{"id", "app"}});
    EXPECT_EQ(chamar(app, "instalar", {{"id", "app"}}), falha("Já está instalando."));
    EXPECT_TRUE(primeira.resposta());
    EXPECT_TRUE(chamar(app, "instalar", {{"id", "app"}}));
    // Only the first and third requests reached the service.
    EXPECT_EQ(vistos.size(), 2u);
}

TEST_F(Instalar, SemManifestoGuardadoAvisaInstalandoEPara) {
    const auto conteudo = bytes_de(1000);
    gravar_arquivo(site / "pacotes" / "app.zip", conteudo);
    // Built by hand and handed to `baixar_e_instalar` on a fresh `AppFalso` that has no stored
    // catalogue. The call announces "instalando" with zero counts, then fails before any download
    // reaches the service.
    const AppCatalogo item{.id = "app",
                           .versao = "1.0",
                           .url = servidor.endereco() + "/pacotes/app.zip",
                           .sha256 = sha256_hex(conteudo)};
    teste::AppFalso novo;
    EXPECT_EQ(baixar_e_instalar(novo, item), falha(std::string(texto_catalogo_nao_carregado)));
    ASSERT_FALSE(novo.eventos().empty());
    EXPECT_EQ(novo.eventos().back().payload,
              R"({"id":"app","baixado":0,"total":0,"fase":"instalando"})");
    EXPECT_TRUE(vistos.empty());
    EXPECT_TRUE(tmp_vazio());
}

}  // namespace
}  // namespace nuvra::dorvi
