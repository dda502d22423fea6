// The background update thread is started through plataforma's detached thread with a chosen
// stack: the stack must be the one asked for, neither the system's default nor smaller.
#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>

#include "plataforma/thread.h"

namespace nuvra::plataforma {
namespace {

// The calling thread's stack size in bytes.
std::size_t pilha_desta_thread() {
#ifdef _WIN32
    ULONG_PTR baixo = 0, alto = 0;
    GetCurrentThreadStackLimits(&baixo, &alto);
    return alto - baixo;
#else
    std::size_t pilha = 0;
    pthread_attr_t atributos;
    if (pthread_getattr_np(pthread_self(), &atributos) != 0) return 0;
    pthread_attr_getstacksize(&atributos, &pilha);
    pthread_attr_destroy(&atributos);
    return pilha;
#endif
}

// 2 MiB is below the Linux default (8 MiB), 16 MiB above both systems' defaults.
TEST(ThreadDestacada, RodaAparteComAPilhaPedida) {
    for (const std::size_t pilha : {std::size_t{2} << 20, std::size_t{16} << 20}) {
        SCOPED_TRACE(pilha);
        // Shared: the thread may still be inside set_value when the test reads the value.
        auto prometido = std::make_shared<std::promise<std::pair<std::thread::id, std::size_t>>>();
        auto futuro = prometido->get_future();
        ASSERT_TRUE(iniciar_thread_destacada(
            [prometido] {
                prometido->set_value({std::this_thread::get_id(), pilha_desta_thread()});
            },
            pilha));
        const auto [thread, tamanho] = futuro.get();
        EXPECT_NE(thread, std::this_thread::get_id());
        EXPECT_GE(tamanho, pilha);
        EXPECT_LT(tamanho, 2 * pilha);
    }
}

}  // namespace
}  // namespace nuvra::plataforma
