#include "plataforma/windows/prazo.h"

namespace nuvra::plataforma {

VigiaPrazo::VigiaPrazo() : dono_id_(GetCurrentThreadId()) {
    // A real handle: the pseudo-handle of GetCurrentThread would name the watching thread.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &dono_, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    vigia_ = std::thread([this] { vigiar(); });
}

VigiaPrazo::~VigiaPrazo() {
    {
        std::lock_guard trava(trava_);
        terminou_ = true;
    }
    aviso_.notify_one();
    vigia_.join();
    if (dono_ != nullptr) CloseHandle(dono_);
}

void VigiaPrazo::armar(std::chrono::steady_clock::time_point prazo) {
    {
        std::lock_guard trava(trava_);
        armado_ = true;
        venceu_ = false;
        prazo_ = prazo;
        ++chamada_;
    }
    aviso_.notify_one();
}

bool VigiaPrazo::desarmar() {
    bool venceu = false;
    {
        std::lock_guard trava(trava_);
        armado_ = false;
        venceu = venceu_;
    }
    aviso_.notify_one();
    return venceu;
}

void VigiaPrazo::vigiar() {
    std::unique_lock trava(trava_);
    for (;;) {
        aviso_.wait(trava, [this] { return terminou_ || armado_; });
        if (terminou_) return;
        const std::uint64_t chamada = chamada_;
        const auto acabou = [&] { return terminou_ || !armado_ || chamada_ != chamada; };
        if (aviso_.wait_until(trava, prazo_, acabou)) continue;
        venceu_ = true;
        // Cancelled with the lock held: the owner cannot leave the call's bounds meanwhile.
        // Repeated while the call has not started or not yet become cancellable.
        while (!CancelSynchronousIo(dono_))
            if (aviso_.wait_for(trava, std::chrono::milliseconds(10), acabou)) break;
        aviso_.wait(trava, acabou);
    }
}

}  // namespace nuvra::plataforma
