#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ambiente.h"
#include "apoio_integracao.h"
#include "dorvi/src/http.h"

namespace nuvra::dorvi {
namespace {

class Http : public ::testing::Test {
  protected:
    teste::PastaTemporaria pasta;
    std::filesystem::path site = pasta.caminho() / "site";
    std::string pacote = std::string(200000, 'p') + "fim";
    void SetUp() override { teste::gravar(site / "pacotes" / "p.zip", pacote); }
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

    auto cortado = enviar_http({.url = url + "?cortar=1000"});
    ASSERT_FALSE(cortado);
    EXPECT_TRUE(cortado.error().com_resposta);
    EXPECT_FALSE(cortado.error().tempo_esgotado);

    auto lento =
        enviar_http({.url = url + "?atraso_ms=3000", .limite = std::chrono::milliseconds(300)});
    ASSERT_FALSE(lento);
    EXPECT_TRUE(lento.error().com_resposta);
    EXPECT_TRUE(lento.error().tempo_esgotado);
    EXPECT_FALSE(lento.error().texto.empty());

    servidor.parar();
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

TEST_F(Http, HttpsSoComAAutoridadeDada) {
    const auto [cert, chave] = nuvra::teste::gerar_certificado(pasta.caminho());
    teste::ServidorDev servidor(site, {"--https", cert.string(), chave.string()});
    const std::string url = servidor.endereco() + "/pacotes/p.zip";
    ASSERT_TRUE(url.starts_with("https://"));

    auto sem = enviar_http({.url = url});
    ASSERT_FALSE(sem);
    EXPECT_FALSE(sem.error().com_resposta);

    usar_autoridades(cert);
    auto com = enviar_http({.url = url});
    usar_autoridades({});
    ASSERT_TRUE(com) << com.error().texto;
    EXPECT_EQ(com->corpo, pacote);
}

}  // namespace
}  // namespace nuvra::dorvi
