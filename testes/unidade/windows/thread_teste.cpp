#include <windows.h>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

#include "plataforma/thread.h"

namespace nuvra::plataforma {
namespace {

struct Visto {
    std::thread::id thread;
    std::size_t pilha = 0;
};

// The update thread's stack must be the reservation asked for, neither the program's default
// nor anything smaller.
TEST(ThreadDestacada, RodaAparteComAPilhaPedida) {
    for (const std::size_t pilha : {std::size_t{2} << 20, std::size_t{16} << 20}) {
        SCOPED_TRACE(pilha);
        // Shared: the thread may still be inside set_value when the test reads the value.
        auto prometido = std::make_shared<std::promise<Visto>>();
        auto futuro = prometido->get_future();
        ASSERT_TRUE(iniciar_thread_destacada(
            [prometido] {
                ULONG_PTR baixo = 0, alto = 0;
                GetCurrentThreadStackLimits(&baixo, &alto);
                prometido->set_value({std::this_thread::get_id(), alto - baixo});
            },
            pilha));
        const Visto visto = futuro.get();
        EXPECT_NE(visto.thread, std::this_thread::get_id());
        EXPECT_GE(visto.pilha, pilha);
        EXPECT_LT(visto.pilha, 2 * pilha);
    }
}

}  // namespace
}  // namespace nuvra::plataforma
