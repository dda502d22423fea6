// A bound on one blocking call on a synchronous handle: past the moment, the call is cancelled.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace nuvra::plataforma {

// While alive, watches the moment from a thread of its own; when it passes first, the blocking
// I/O of the thread that made the guard is cancelled (it fails with ERROR_OPERATION_ABORTED).
class GuardaPrazo {
  public:
    explicit GuardaPrazo(std::chrono::steady_clock::time_point prazo);
    ~GuardaPrazo();
    GuardaPrazo(const GuardaPrazo&) = delete;
    GuardaPrazo& operator=(const GuardaPrazo&) = delete;

    bool venceu() const;

  private:
    HANDLE dono_ = nullptr;
    mutable std::mutex trava_;
    std::condition_variable aviso_;
    bool terminou_ = false, venceu_ = false;
    std::thread vigia_;
};

}  // namespace nuvra::plataforma
