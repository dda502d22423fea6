#include "plataforma/windows/prazo.h"

namespace nuvra::plataforma {

GuardaPrazo::GuardaPrazo(std::chrono::steady_clock::time_point prazo) {
    // A real handle: the pseudo-handle of GetCurrentThread would name the watching thread.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &dono_, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    vigia_ = std::thread([this, prazo] {
        std::unique_lock trava(trava_);
        if (aviso_.wait_until(trava, prazo, [this] { return terminou_; })) return;
        venceu_ = true;
        // Repeated while the call has not started or not yet become cancellable.
        while (!terminou_ && !CancelSynchronousIo(dono_)) {
            aviso_.wait_for(trava, std::chrono::milliseconds(10), [this] { return terminou_; });
        }
    });
}

GuardaPrazo::~GuardaPrazo() {
    {
        std::lock_guard trava(trava_);
        terminou_ = true;
    }
    aviso_.notify_one();
    vigia_.join();
    if (dono_ != nullptr) CloseHandle(dono_);
}

bool GuardaPrazo::venceu() const {
    std::lock_guard trava(trava_);
    return venceu_;
}

}  // namespace nuvra::plataforma
