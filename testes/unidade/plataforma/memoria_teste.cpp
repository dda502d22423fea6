/*
 * Checks that MemoriaCrescente keeps every appended byte, in order, as it grows from various
 * starting reservations.
 */
#include <gtest/gtest.h>

#include <string>

#include "plataforma/memoria.h"

namespace nuvra::plataforma {
namespace {

// Growth moves the written pages to a new region: what was written must come along intact.
TEST(MemoriaCrescente, CresceSemPerderOQueGuardou) {
    // The cases cover one-byte pieces with no reservation, 64 KiB pieces up to 9 MiB, a
    // reservation smaller than one piece, and a 64 MiB reservation that the 3 MiB total never
    // outgrows.
    const struct {
        std::size_t reserva;
        std::size_t pedaco;
        std::size_t total;
    } casos[] = {
        {0, 1, 5000},
        {0, 65536, 9u << 20},
        {100, 16384, 5u << 20},
        {64u << 20, 65536, 3u << 20},
    };
    for (const auto& caso : casos) {
        MemoriaCrescente memoria;
        ASSERT_TRUE(memoria.reservar(caso.reserva));
        std::string esperado;
        for (std::size_t feito = 0; feito < caso.total; feito += caso.pedaco) {
            std::string pedaco(caso.pedaco, '\0');
            for (std::size_t i = 0; i < pedaco.size(); ++i) {
                // Each byte depends on its absolute offset, so a page that was lost, repeated or
                // moved during growth changes the data and is caught.
                pedaco[i] = static_cast<char>((feito + i) * 131 >> 7);
            }
            ASSERT_TRUE(memoria.acrescentar(pedaco));
            esperado += pedaco;
        }
        EXPECT_EQ(memoria.tamanho(), esperado.size());
        EXPECT_GE(memoria.capacidade(), memoria.tamanho());
        EXPECT_TRUE(memoria.dados() == esperado) << caso.pedaco << " " << caso.total;
    }
    // A default-constructed object, with no reservar call, must still give empty data.
    MemoriaCrescente vazia;
    EXPECT_TRUE(vazia.dados().empty());
}

}  // namespace
}  // namespace nuvra::plataforma
