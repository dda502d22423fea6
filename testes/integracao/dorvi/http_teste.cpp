#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "apoio_integracao.h"
#include "dorvi/src/http.h"
#include "plataforma/escuta_loopback.h"
#include "testes/apoio/caixa.h"

namespace nuvra::dorvi {
namespace {

using nuvra::teste::gravar_arquivo;

class Http : public ::testing::Test {
  protected:
    // A stand-in on this machine answers plain http; the app allows that only because the
    // configured server is http too.
    nuvra::teste::Variavel servidor_http{"NUVRA_DORVI_SERVIDOR", "http://127.0.0.1"};
    nuvra::teste::Caixa pasta;
    std::filesystem::path site = pasta / "site";
    // 200003 bytes, several times the 65536-byte chunk bound, so streaming is really split.
    std::string pacote = std::string(200000, 'p') + "fim";
    void SetUp() override { gravar_arquivo(site / "pacotes" / "p.zip", pacote); }
};

TEST_F(Http, CorpoInteiroOuEmPedacosComCabecalhos) {
    teste::ServidorDev servidor(site);
    const std::string url = servidor.endereco() + "/pacotes/p.zip";
    for (const char* consulta : {"", "?sem_tamanho"}) {
        auto r = enviar_http({.url = url + consulta});
        ASSERT_TRUE(r) << r.error().texto;
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->corpo, pacote);
        if (*consulta == '\0') {
            ASSERT_NE(r->cabecalho("content-length"), nullptr);
            EXPECT_EQ(*r->cabecalho("content-length"), std::to_string(pacote.size()));
        } else {
            EXPECT_EQ(r->cabecalho("content-length"), nullptr);
        }

        std::string juntado;
        std::size_t maior = 0;
        long status_na_cabeca = 0;
        // With callbacks, the head is handed over first and the body in pieces of at most 65536
        // bytes. `corpo` stays empty because the pieces are not kept.
        auto s = enviar_http(
            {.url = url + consulta},
            [&](const RespostaHttp& cabeca) {
                status_na_cabeca = cabeca.status;
                return true;
            },
            [&](std::string_view pedaco) {
                maior = std::max(maior, pedaco.size());
                juntado.append(pedaco);
                return true;
            });
        ASSERT_TRUE(s);
        EXPECT_EQ(status_na_cabeca, 200);
        EXPECT_EQ(juntado, pacote);
        EXPECT_TRUE(s->corpo.empty());
        EXPECT_LE(maior, 65536u);
    }
}

TEST_F(Http, StatusDeErroEMotivo) {
    teste::ServidorDev servidor(site);
    auto r = enviar_http({.url = servidor.endereco() + "/pacotes/p.zip?status=404"});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(r->motivo, "Not Found");
    // Stopping at the head is a success that carries the status.
    bool corpo_lido = false;
    // A head callback returning false (status 503 ≥ 400) stops before any body, yet the call
    // succeeds and carries the status.
    auto s = enviar_http(
        {.url = servidor.endereco() + "/pacotes/p.zip?status=503"},
        [](const RespostaHttp& cabeca) { return cabeca.status < 400; },
        [&](std::string_view) { return corpo_lido = true; });
    ASSERT_TRUE(s);
    EXPECT_EQ(s->status, 503);
    EXPECT_FALSE(corpo_lido);
}

TEST_F(Http, FalhasAntesEDepoisDaResposta) {
    teste::ServidorDev servidor(site);
    const std::string url = servidor.endereco() + "/pacotes/p.zip";

    // Cut after 1000 bytes: the failure has a response (`com_resposta`) but is not a timeout.
    auto cortado = enviar_http({.url = url + "?cortar=1000"});
    ASSERT_FALSE(cortado);
    EXPECT_TRUE(cortado.error().com_resposta);
    EXPECT_FALSE(cortado.error().tempo_esgotado);

    // A 300 ms limit against a 3000 ms delay reports a timeout, also with a response begun.
    auto lento =
        enviar_http({.url = url + "?atraso_ms=3000", .limite = std::chrono::milliseconds(300)});
    ASSERT_FALSE(lento);
    EXPECT_TRUE(lento.error().com_resposta);
    EXPECT_TRUE(lento.error().tempo_esgotado);
    EXPECT_FALSE(lento.error().texto.empty());

    servidor.parar();
    // A refused connection has no response at all.
    auto recusado = enviar_http({.url = url});
    ASSERT_FALSE(recusado);
    EXPECT_FALSE(recusado.error().com_resposta);
    EXPECT_FALSE(recusado.error().texto.empty());
}

TEST_F(Http, PostComCorpoECabecalhos) {
    teste::ServidorDev servidor(site);
    auto r =
        enviar_http({.metodo = "POST",
                     .url = servidor.endereco() + "/_teste/pacotes",
                     .cabecalhos = {"Content-Type: application/json", "Authorization: Bearer x"},
                     .corpo = R"({"status":200})",
                     .limite = std::chrono::seconds(8)});
    ASSERT_TRUE(r) << r.error().texto;
    EXPECT_EQ(r->status, 204);
    auto ruim = enviar_http(
        {.metodo = "POST", .url = servidor.endereco() + "/_teste/pacotes", .corpo = "não é json"});
    ASSERT_TRUE(ruim);
    EXPECT_EQ(ruim->status, 400);
}

// Nothing but https, and http only while the configured server is http itself: the other
// schemes libcurl knows (gopher can write a command to a local service, file reads the disk) are
// refused, in a request and in a redirect alike, before any connection is made.
TEST_F(Http, SoHttpsOuOHttpDoServidorConfigurado) {
    // A non-blocking loopback listener stands for the local service that a refused scheme would
    // reach. At the end, `aceitar` must find no connection pending.
    auto escuta = plataforma::EscutaLoopback::abrir_loopback();
    ASSERT_TRUE(escuta) << escuta.error();
    ASSERT_TRUE(escuta->nao_bloquear());
    const std::string local = "127.0.0.1:" + std::to_string(escuta->porta());
    teste::ServidorDev servidor(site);
    // The raw listener answers with a 302 to gopher, so the last url checks the refusal on a
    // redirect.
    const auto cru =
        servidor.ajustar_cru({{"cabeca", "HTTP/1.1 302 Found\r\nLocation: gopher://" + local +
                                             "/_SET%20x%201\r\nContent-Length: 0\r\n\r\n"}});
    ASSERT_FALSE(cru.empty());
    const std::string recusados[] = {"gopher://" + local + "/_SET%20x%201",
                                     "dict://" + local + "/x", "ftp://" + local + "/",
                                     "file:///etc/hostname", cru + "/redirecionado"};
    for (const auto& url : recusados) {
        auto r = enviar_http({.url = url, .limite = std::chrono::seconds(5)});
        EXPECT_FALSE(r) << url;
    }
    {
        nuvra::teste::Variavel https{"NUVRA_DORVI_SERVIDOR", "https://servidor.exemplo/"};
        auto r = enviar_http({.url = servidor.endereco() + "/pacotes/p.zip"});
        ASSERT_FALSE(r);
        EXPECT_FALSE(r.error().com_resposta);
    }
    auto chegou = escuta->aceitar();
    ASSERT_TRUE(chegou) << chegou.error();
    EXPECT_FALSE(chegou->has_value()) << "a refused scheme reached a local service";
}

// The bound on a body counts every byte taken in, the body of a followed redirect too, which
// libcurl reads and throws away: else one redirect could hand over bytes without end.
TEST_F(Http, RedirecionamentosContamNoLimite) {
    // 1048576 bytes, the number in the expected error text.
    constexpr std::uint64_t maximo = 1 << 20;
    std::string em_pedacos;
    // 32 chunks of hex 10000 (65536) bytes make a 2 MiB chunked body, then the terminating zero
    // chunk.
    for (int i = 0; i < 32; ++i)
        em_pedacos += "10000\r\n" + std::string(65536, 'c') + "\r\n";
    em_pedacos += "0\r\n\r\n";
    gravar_arquivo(site / "pacotes" / "grande", std::string(2 * maximo, 'g'));
    // 900 KiB is 921600 bytes. Adding the 200003-byte p.zip the redirect leads to gives 1121603,
    // past the bound. The 1024-byte case gives 201027, within it.
    gravar_arquivo(site / "pacotes" / "quase", std::string(900 * 1024, 'q'));
    gravar_arquivo(site / "pacotes" / "pequeno", std::string(1024, 'p'));
    gravar_arquivo(site / "pacotes" / "em_pedacos", em_pedacos);
    teste::ServidorDev servidor(site);
    const std::string destino = "Location: " + servidor.endereco() + "/pacotes/p.zip\r\n";
    const auto com_tamanho = [&](std::size_t n) {
        return "HTTP/1.1 302 Found\r\n" + destino + "Content-Length: " + std::to_string(n) +
               "\r\n\r\n";
    };
    const struct {
        const char* nome;
        std::string cabeca;
        const char* arquivo;
        bool aceito;
    } casos[] = {
        {"anunciado além do limite", com_tamanho(2 * maximo), "grande", false},
        {"em pedaços além do limite",
         "HTTP/1.1 302 Found\r\n" + destino + "Transfer-Encoding: chunked\r\n\r\n", "em_pedacos",
         false},
        // Each body alone fits; the two together do not.
        {"somado à resposta final", com_tamanho(900 * 1024), "quase", false},
        {"pequeno", com_tamanho(1024), "pequeno", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The raw listener sends `cabeca` followed by the named file's bytes as the redirect's
        // body.
        const auto cru = servidor.ajustar_cru({{"cabeca", c.cabeca}, {"arquivo", c.arquivo}});
        ASSERT_FALSE(cru.empty());
        auto r = enviar_http(
            {.url = cru + "/", .limite = std::chrono::seconds(60), .maximo_corpo = maximo});
        if (c.aceito) {
            ASSERT_TRUE(r) << r.error().texto;
            EXPECT_EQ(r->status, 200);
            EXPECT_EQ(r->corpo, pacote);
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().texto, "a resposta passa de 1048576 bytes");
        }
    }
}

// Linux only: Wine's Schannel accepts any certificate, so under Wine the refusal cannot be seen.
TEST_F(Http, HttpsSoComAAutoridadeDada) {
    const auto [cert, chave] = nuvra::teste::gerar_certificado(pasta.raiz());
    teste::ServidorDev servidor(site, {"--https", cert.string(), chave.string()});
    const std::string url = servidor.endereco() + "/pacotes/p.zip";
    ASSERT_TRUE(url.starts_with("https://"));

    auto sem = enviar_http({.url = url});
    ASSERT_FALSE(sem);
    EXPECT_FALSE(sem.error().com_resposta);

    // The authority is reset before the assertion, since a failing `ASSERT` would return early and
    // leave it set for later tests.
    usar_autoridades(cert);
    auto com = enviar_http({.url = url});
    usar_autoridades({});
    ASSERT_TRUE(com) << com.error().texto;
    EXPECT_EQ(com->corpo, pacote);
}

}  // namespace
}  // namespace nuvra::dorvi
