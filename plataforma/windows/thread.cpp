#include "plataforma/thread.h"

#include <windows.h>

#include <process.h>

#include <cerrno>
#include <memory>
#include <system_error>

namespace nuvra::plataforma {

namespace {

unsigned __stdcall rodar(void* dados) {
    std::unique_ptr<std::function<void()>> tarefa(static_cast<std::function<void()>*>(dados));
    (*tarefa)();
    return 0;
}

}  // namespace

Resultado<void> iniciar_thread_destacada(std::function<void()> tarefa, std::size_t pilha) {
    auto dados = std::make_unique<std::function<void()>>(std::move(tarefa));
    const auto thread = _beginthreadex(nullptr, static_cast<unsigned>(pilha), rodar, dados.get(),
                                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    // The C runtime reports the failure as an errno value; the system error text maps it.
    if (thread == 0)
        return falha(texto_erro_sistema(std::error_code(errno, std::generic_category())));
    // The thread owns it now.
    dados.release();
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    return {};
}

}  // namespace nuvra::plataforma
