// Child processes of a test: started with changes to this process's environment, stopped and
// reaped when the object goes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nuvra::teste {

// Variables to set, or (with none) to remove, on top of this process's environment.
using Ambiente = std::map<std::string, std::optional<std::string>>;

// Where the child's standard output and error go; this process's own where nothing is said.
struct Saidas {
    std::optional<std::filesystem::path> saida;  // standard output, appended
    std::optional<std::filesystem::path> erros;  // standard error, appended
    bool canal = false;                          // standard output on a pipe that ler_linha reads
};

class Processo {
  public:
    Processo() = default;
    Processo(const std::vector<std::string>& argv, const Ambiente& ambiente = {},
             const Saidas& saidas = {});
    Processo(Processo&& outro) noexcept;
    Processo& operator=(Processo&& outro) noexcept;
    Processo(const Processo&) = delete;
    Processo& operator=(const Processo&) = delete;
    // SIGTERM, then SIGKILL after five seconds.
    ~Processo() { parar(); }

    void sinal(int s) const;
    // The exit status as waitpid reports it.
    int esperar();
    // The same, or none when it has not ended within `limite`.
    std::optional<int> esperar_por(std::chrono::milliseconds limite);
    // One line of the child's output (without the line feed); empty at its end.
    std::string ler_linha();
    void parar();
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int canal_ = -1;
};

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
// The exit code when `processo` exits within `limite`; -1 otherwise.
int codigo_de_saida(Processo& processo,
                    std::chrono::milliseconds limite = std::chrono::seconds(30));

// Polls `condicao` until it holds or `limite` passes.
bool esperar_ate(const std::function<bool()>& condicao,
                 std::chrono::milliseconds limite = std::chrono::seconds(60));

}  // namespace nuvra::teste
