// Child processes of a test: started with changes to this process's environment, stopped and
// reaped when the object goes. processo.cpp is the Linux form, windows/processo.cpp the Windows
// one; what only the Linux tests use (signals, a pipe to read, shell lines) is Linux's alone.
#pragma once

#ifndef _WIN32
#include <sys/types.h>
#endif

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nuvra::teste {

// Variables to set, or (with none) to remove, on top of this process's environment; names and
// values in UTF-8.
using Ambiente = std::map<std::string, std::optional<std::string>>;

// Where the child's standard output and error go; this process's own where nothing is said.
struct Saidas {
    std::optional<std::filesystem::path> saida;  // standard output, appended
    std::optional<std::filesystem::path> erros;  // standard error, appended
    bool canal = false;  // standard output on a pipe that ler_linha reads (Linux)
};

class Processo {
  public:
#ifdef _WIN32
    using Id = unsigned long;
#else
    using Id = pid_t;
#endif
    Processo() = default;
    // argv[0] is looked up in PATH on Linux and must be a whole path on Windows; all in UTF-8.
    Processo(const std::vector<std::string>& argv, const Ambiente& ambiente = {},
             const Saidas& saidas = {});
    Processo(Processo&& outro) noexcept;
    Processo& operator=(Processo&& outro) noexcept;
    Processo(const Processo&) = delete;
    Processo& operator=(const Processo&) = delete;
    ~Processo() {
        parar();
    }

    // The exit status as the system reports it: waitpid's on Linux, the exit code on Windows.
    int esperar();
    // The same, or none when it has not ended within `limite`.
    std::optional<int> esperar_por(std::chrono::milliseconds limite);
    // Linux: SIGTERM, then SIGKILL after five seconds. Windows: ended at once.
    void parar();
    Id pid() const {
        return pid_;
    }
#ifndef _WIN32
    void sinal(int s) const;
    // One line of the child's output (without the line feed); empty at its end.
    std::string ler_linha();
#endif

  private:
#ifdef _WIN32
    void* processo_ = nullptr;  // the process's handle
    Id pid_ = 0;
#else
    pid_t pid_ = -1;
    int canal_ = -1;
#endif
};

// The exit code when `processo` exits within `limite`; -1 otherwise.
int codigo_de_saida(Processo& processo,
                    std::chrono::milliseconds limite = std::chrono::seconds(60));

#ifndef _WIN32
struct Saida {
    int codigo = -1;    // the exit code; -1 when it did not exit
    std::string texto;  // standard output and error together
};
// Runs the program to its end.
Saida rodar(const std::vector<std::string>& argv, const Ambiente& ambiente = {});
// Runs a shell command line to its end; only its standard output is taken, as the line's own
// redirections say.
Saida rodar_shell(const std::string& comando);
// `argumento` quoted for a shell command line.
std::string citar(const std::string& argumento);
#endif

// Polls `condicao` until it holds or `limite` passes.
bool esperar_ate(const std::function<bool()>& condicao,
                 std::chrono::milliseconds limite = std::chrono::seconds(60));

}  // namespace nuvra::teste
