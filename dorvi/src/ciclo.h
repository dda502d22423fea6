// The background update cycle: the body of the update thread, which never returns.
#pragma once

#include "dorvi/src/aplicativo.h"

namespace nuvra::dorvi {

[[noreturn]] void vigiar_atualizacoes(Aplicativo& app);

}  // namespace nuvra::dorvi
