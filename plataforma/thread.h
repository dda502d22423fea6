// A detached thread with a stack of a chosen size, which std::thread cannot give.
#pragma once

#include <cstddef>
#include <functional>

#include "base/resultado.h"

namespace nuvra::plataforma {

// Runs `tarefa` on a new detached thread whose stack holds at least `pilha` bytes. The failure
// is the system's text; `tarefa` has not run then.
[[nodiscard]] Resultado<void> iniciar_thread_destacada(std::function<void()> tarefa,
                                                       std::size_t pilha);

}  // namespace nuvra::plataforma
