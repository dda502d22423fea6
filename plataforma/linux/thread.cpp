#include "plataforma/thread.h"

#include <pthread.h>

#include <memory>

namespace nuvra::plataforma {

namespace {

void* rodar(void* dados) {
    std::unique_ptr<std::function<void()>> tarefa(static_cast<std::function<void()>*>(dados));
    (*tarefa)();
    return nullptr;
}

}  // namespace

Resultado<void> iniciar_thread_destacada(std::function<void()> tarefa, std::size_t pilha) {
    auto dados = std::make_unique<std::function<void()>>(std::move(tarefa));
    pthread_attr_t atributos;
    if (int codigo = pthread_attr_init(&atributos); codigo != 0)
        return falha(texto_erro_sistema(codigo));
    int codigo = pthread_attr_setstacksize(&atributos, pilha);
    if (codigo == 0) codigo = pthread_attr_setdetachstate(&atributos, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    if (codigo == 0) codigo = pthread_create(&thread, &atributos, rodar, dados.get());
    pthread_attr_destroy(&atributos);
    if (codigo != 0) return falha(texto_erro_sistema(codigo));
    // The thread owns it now.
    dados.release();
    return {};
}

}  // namespace nuvra::plataforma
