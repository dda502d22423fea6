// Menu shortcuts of the installed programs, in the service's menu folder.
#pragma once

#include <string_view>

#include "servico/src/raizes.h"

namespace nuvra::servico {

inline constexpr std::string_view nome_aplicativo = "NuvraDorvi";

// Never fail: a shortcut that cannot be made or removed leaves the request's reply unchanged.
// Both do nothing without a menu folder.
void criar_atalho(const Raizes& raizes, std::string_view id, std::string_view nome);
void remover_atalhos(const Raizes& raizes, std::string_view id);

}  // namespace nuvra::servico
