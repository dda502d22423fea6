#include "dorvi/src/tarefas.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace nuvra::dorvi {

namespace {

class Pool {
  public:
    void executar(std::function<void()> trabalho) {
        std::lock_guard trava(mutex_);
        fila_.push_back(std::move(trabalho));
        if (ociosas_ >= fila_.size()) {
            tem_trabalho_.notify_one();
            return;
        }
        try {
            std::thread([this] { trabalhar(); }).detach();
        } catch (const std::system_error&) {
            // No thread to be had now: the work waits in the queue for the next one.
        }
    }

  private:
    void trabalhar() {
        std::unique_lock trava(mutex_);
        for (;;) {
            ++ociosas_;
            const bool veio = tem_trabalho_.wait_for(trava, std::chrono::seconds(30),
                                                     [this] { return !fila_.empty(); });
            --ociosas_;
            if (!veio) return;
            auto trabalho = std::move(fila_.front());
            fila_.pop_front();
            trava.unlock();
            trabalho();
            trabalho = nullptr;
            trava.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable tem_trabalho_;
    std::deque<std::function<void()>> fila_;
    std::size_t ociosas_ = 0;
};

}  // namespace

void em_segundo_plano(std::function<void()> trabalho) {
    // Never destroyed: detached workers may still hold it while the process exits.
    static Pool& pool = *new Pool;
    pool.executar(std::move(trabalho));
}

}  // namespace nuvra::dorvi
