// Unpacking a verified package into a version folder and recording the installed state.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.h"
#include "comum/catalogo.h"
#include "comum/instalado.h"

namespace nuvra::servico {

// Of the entry only `id`, `versao` and `exe` are used; `pacote` is the ZIP archive's bytes.
[[nodiscard]] Resultado<Instalado> instalar_pacote(const std::filesystem::path& programas,
                                                   const AppCatalogo& entrada,
                                                   std::string_view pacote);

// The staging folder's name: "~" is in no version, so it never names an installed version.
std::string pasta_staging(std::string_view versao);

std::optional<std::string> versao_anterior(const std::optional<std::string>& anterior,
                                           std::string_view nova);

// Removes every sub-folder of the program folder but the two named; files stay.
void limpar_versoes(const std::filesystem::path& pasta_programa, std::string_view versao,
                    const std::optional<std::string>& anterior);

}  // namespace nuvra::servico
