// Small helpers for driving the real NuvraDorvi and the tools around it from a test.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace teste {

// Starts `argumentos` with the current environment plus `ambiente`; stdout and stderr go to `log`.
pid_t iniciar(const std::vector<std::string>& argumentos,
              const std::map<std::string, std::string>& ambiente, const std::filesystem::path& log);

// The exit status of `pid`, or -1 when it has not ended within `limite`.
int esperar_fim(pid_t pid, std::chrono::seconds limite = std::chrono::seconds(30));

struct Saida {
    int status;
    std::string texto;  // stdout
};
// Runs a shell command and returns its status and output.
Saida rodar(const std::string& comando);

// Polls `condicao` until it holds or `limite` passes.
bool esperar(const std::function<bool()>& condicao,
             std::chrono::seconds limite = std::chrono::seconds(30));

std::string ler(const std::filesystem::path& arquivo);
std::string citar(const std::string& argumento);  // for a shell command line

}  // namespace teste
