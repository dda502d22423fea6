#include <gtest/gtest.h>

#include <cerrno>

#include "dorvi/src/pedido.h"

namespace nuvra::dorvi {
namespace {

TEST(EnviarPedido, CentoEUmaTentativasCemEsperas) {
    int aberturas = 0, esperas = 0;
    auto r = abrir_com_tentativas(
        [&]() -> Resultado<plataforma::ConexaoLocal> {
            ++aberturas;
            return falha(texto_erro_sistema(ENOENT));
        },
        [&] { ++esperas; });
    EXPECT_EQ(aberturas, 101);
    EXPECT_EQ(esperas, 100);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), texto_servico_parado);
}

TEST(EnviarPedido, ParaDeTentarQuandoAbre) {
    int aberturas = 0, esperas = 0;
    auto r = abrir_com_tentativas(
        [&]() -> Resultado<plataforma::ConexaoLocal> {
            if (++aberturas < 101) return falha(texto_erro_sistema(ECONNREFUSED));
            return plataforma::ConexaoLocal();
        },
        [&] { ++esperas; });
    EXPECT_TRUE(r);
    EXPECT_EQ(aberturas, 101);
    EXPECT_EQ(esperas, 100);
}

}  // namespace
}  // namespace nuvra::dorvi
