#include <gtest/gtest.h>

#include <pthread.h>

#include <future>
#include <memory>
#include <thread>

#include "plataforma/thread.h"

namespace nuvra::plataforma {
namespace {

struct Visto {
    std::thread::id thread;
    std::size_t pilha = 0;
    int destacada = -1;
};

// The update thread's stack must be the one asked for, neither the system's default (8 MiB
// here) nor anything smaller; nobody joins the thread.
TEST(ThreadDestacada, RodaAparteComAPilhaPedida) {
    for (const std::size_t pilha : {std::size_t{2} << 20, std::size_t{16} << 20}) {
        SCOPED_TRACE(pilha);
        // Shared: the thread may still be inside set_value when the test reads the value.
        auto prometido = std::make_shared<std::promise<Visto>>();
        auto futuro = prometido->get_future();
        ASSERT_TRUE(iniciar_thread_destacada(
            [prometido] {
                Visto visto{std::this_thread::get_id()};
                pthread_attr_t atributos;
                if (pthread_getattr_np(pthread_self(), &atributos) == 0) {
                    pthread_attr_getstacksize(&atributos, &visto.pilha);
                    pthread_attr_getdetachstate(&atributos, &visto.destacada);
                    pthread_attr_destroy(&atributos);
                }
                prometido->set_value(visto);
            },
            pilha));
        const Visto visto = futuro.get();
        EXPECT_NE(visto.thread, std::this_thread::get_id());
        EXPECT_GE(visto.pilha, pilha);
        EXPECT_LT(visto.pilha, 2 * pilha);
        EXPECT_EQ(visto.destacada, PTHREAD_CREATE_DETACHED);
    }
}

}  // namespace
}  // namespace nuvra::plataforma
