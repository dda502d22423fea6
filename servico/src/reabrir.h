// The record a self-update leaves for the relaunch: reabrir.json in the data folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nuvra::servico {

// {"sessao":N}: compact, no line feed.
std::string texto_reabertura(std::uint32_t sessao);

// The session named by a record: an object whose `sessao` is a non-negative whole JSON number
// written without a point or an exponent, cut to its low 32 bits. None for anything else.
std::optional<std::uint32_t> ler_reabertura(std::string_view texto);

std::filesystem::path caminho_reabertura();

}  // namespace nuvra::servico
