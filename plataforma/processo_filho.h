// Waiting on another process and running a program to its end, for the service's hand-off.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace nuvra::plataforma {

// Waits until the process with this id ends, at most `limite`. Returns at once when the
// process cannot be watched (already gone, or id 0).
void esperar_fim_do_processo(std::int64_t pid, std::chrono::milliseconds limite);

// Runs the program with this process's user, environment and working folder and waits for it
// to end, without a time limit. Its exit status and a failure to start are not reported.
void rodar_e_esperar(const std::filesystem::path& programa,
                     const std::vector<std::string>& argumentos);

}  // namespace nuvra::plataforma
