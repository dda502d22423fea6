// A child process that runs as another local user, for tests of what one user may do to the
// service and to another user's requests. Linux only.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace nuvra::teste {

// A uid no account needs to have: the kernel takes any number.
inline constexpr uid_t ninguem = 65534;

class ComoUsuario {
  public:
    // Forks; the child drops its supplementary groups, takes `uid` as its group and user, and
    // ends with what `corpo` returns. `corpo` may make plain system calls only: this process
    // may have other threads, so nothing may allocate or take a lock after the fork. Whatever
    // `corpo` reads must be made before.
    ComoUsuario(uid_t uid, const std::function<int()>& corpo);
    ComoUsuario(const ComoUsuario&) = delete;
    ComoUsuario& operator=(const ComoUsuario&) = delete;
    // Ends a child that is still running.
    ~ComoUsuario();

    // Waits for the child's end: empty when `corpo` returned 0, else what went wrong.
    std::string esperar();

  private:
    pid_t pid_ = -1;
};

// A child's end code that says the identity change failed; `corpo` should use others.
inline constexpr int sem_identidade = 120;

// One exchange with the socket from a child running as `uid`, ended once it has the reply, as
// the app is: `partes` written one after the other, `pausa` apart, then the reply read to its
// end. "<...>" saying what went wrong when the child did not end well.
std::string trocar_como(uid_t uid, const std::filesystem::path& socket,
                        const std::vector<std::string>& partes,
                        std::chrono::milliseconds pausa = {});

}  // namespace nuvra::teste
