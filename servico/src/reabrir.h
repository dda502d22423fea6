// The relaunch of the application after a self-update, and the record the hand-off leaves for
// it: reabrir.json in the data folder.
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

// Starts the application in the session recorded by an earlier hand-off, if any.
void reabrir_aplicativo();

}  // namespace nuvra::servico
