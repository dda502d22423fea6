// The pool for blocking work: the task commands run there and answer from there.
#pragma once

#include <functional>

namespace nuvra::dorvi {

// Runs `trabalho` on a pool thread. The pool grows while every thread is busy (a sign-in may
// wait minutes), and its idle threads end after a while.
void em_segundo_plano(std::function<void()> trabalho);

}  // namespace nuvra::dorvi
