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
// The data folder, made or repaired so that only the service may write it (see
// plataforma::preparar_pasta_servico); none when it cannot be trusted, and then nothing may be
// read from it or written to it. A repair is logged.
std::optional<std::filesystem::path> pasta_dados_confiavel();
// Appends "<seconds> <texto>\n" to servico.log; no failure reaches the caller.
void escrever_log_servico(std::string_view texto);

}  // namespace nuvra::servico
