// A bound on the blocking calls of one thread on a synchronous handle: past the moment, the call
// is cancelled.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace nuvra::plataforma {

// Watches the calls of the thread that made it, one call at a time, from one thread of its own
// for all of them: starting a thread for every call would cost more than the calls (under Wine,
// a 1 MiB request read in 8 KiB blocks took seconds on a busy machine). A call still running
// when its moment passes is cancelled (it fails with ERROR_OPERATION_ABORTED); nothing outside
// an armed call is ever cancelled.
class VigiaPrazo {
  public:
    VigiaPrazo();
    ~VigiaPrazo();
    VigiaPrazo(const VigiaPrazo&) = delete;
    VigiaPrazo& operator=(const VigiaPrazo&) = delete;

    // Whether the calling thread is the one watched.
    bool do_chamador() const { return GetCurrentThreadId() == dono_id_; }
    // Right before the call.
    void armar(std::chrono::steady_clock::time_point prazo);
    // Right after it: whether its moment passed while it ran.
    bool desarmar();

  private:
    void vigiar();

    DWORD dono_id_ = 0;
    HANDLE dono_ = nullptr;
    std::mutex trava_;
    std::condition_variable aviso_;
    bool armado_ = false, venceu_ = false, terminou_ = false;
    std::uint64_t chamada_ = 0;
    std::chrono::steady_clock::time_point prazo_;
    std::thread vigia_;
};

}  // namespace nuvra::plataforma
