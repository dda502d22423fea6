// The service's folders and its log.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace nuvra::servico {

struct Raizes {
    std::filesystem::path programas;
    std::filesystem::path pasta_exe;  // empty when the executable's path cannot be had
    std::optional<std::filesystem::path> menu_iniciar;
};

// Reads the environment afresh at every call and creates no folder.
Raizes resolver_raizes();
std::filesystem::path pasta_dados_servico();
// Appends "<seconds> <texto>\n" to servico.log; no failure reaches the caller.
void escrever_log_servico(std::string_view texto);

}  // namespace nuvra::servico
