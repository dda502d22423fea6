#include "dorvi/src/ciclo.h"

#include <chrono>
#include <thread>

namespace nuvra::dorvi {

// Nothing is updated yet; the thread only waits out its cycles.
void vigiar_atualizacoes(Aplicativo&) {
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(21600));
}

}  // namespace nuvra::dorvi
