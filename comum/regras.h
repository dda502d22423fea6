// Text rules for program ids, version texts and executable paths, and the version order.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace nuvra {

bool id_valido(std::string_view id);
bool versao_valida(std::string_view versao);
bool exe_valido(std::string_view exe);

std::vector<std::uint32_t> partes_versao(std::string_view versao);
std::uint32_t proxima_parte_versao(std::string_view parte);
// True when version a is newer than version b.
bool versao_mais_nova(std::string_view a, std::string_view b);

}  // namespace nuvra
