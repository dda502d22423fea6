#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app_falso.h"
#include "comum/json_texto.h"
#include "dorvi/src/eventos.h"
#include "dorvi/src/instalacao.h"

namespace nuvra::dorvi {
namespace {

TEST(TotalEsperado, ContentLengthValidoOuTamanhoDoCatalogo) {
    const struct {
        std::optional<std::string> cabecalho;
        std::uint64_t esperado;
    } casos[] = {
        {std::nullopt, 7},
        {"", 7},
        {"1024", 1024},
        {"+1024", 1024},
        {"0", 0},
        {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", 7},
        {"999999999999999999999", 7},
        {"-1024", 7},
        {"+", 7},
        {"++1", 7},
        {"10a24", 7},
        {" 1024", 7},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(comprimento_anunciado(caso.cabecalho ? &*caso.cabecalho : nullptr).value_or(7),
                  caso.esperado)
            << caso.cabecalho.value_or("(absent)");
    }
}

TEST(Progresso, EventoNoTotalOuAposMaisDe262144Bytes) {
    const struct {
        std::uint64_t baixado, total, ultimo;
        bool emite;
    } casos[] = {
        {262144, 0, 0, false},
        {262145, 0, 0, true},
        {100, 100, 0, true},  // the body ends at the expected total
        {300000, 1000000, 262145, false},
        {524290, 1000000, 262145, true},
        {2000000, 1000000, 1800000, false},  // past the total, less than a step
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(emitir_apos_leitura(caso.baixado, caso.total, caso.ultimo), caso.emite)
            << caso.baixado << " " << caso.total << " " << caso.ultimo;
    }
}

TEST(Progresso, PayloadComChavesEmOrdem) {
    EXPECT_EQ(texto_json(payload_progresso({"app", 5, 10, fase_baixando})),
              R"({"id":"app","baixado":5,"total":10,"fase":"baixando"})");
    EXPECT_EQ(texto_json(payload_progresso({"app", 0, 0, fase_instalando})),
              R"({"id":"app","baixado":0,"total":0,"fase":"instalando"})");
}

TEST(Eventos, NomesEPayloadsDosTresEventos) {
    teste::AppFalso app;
    emitir_progresso(app, {"app", 262145, 0, fase_baixando});
    emitir_atualizado(app, "app");
    emitir_pedido_abrir(app, "--bandeja");
    EXPECT_EQ(app.eventos(),
              (std::vector<teste::EventoEmitido>{
                  {"progresso", R"({"id":"app","baixado":262145,"total":0,"fase":"baixando"})"},
                  {"atualizado", R"("app")"},
                  {"pedido", R"({"id":"--bandeja","tipo":"abrir"})"},
              }));
}

}  // namespace
}  // namespace nuvra::dorvi
