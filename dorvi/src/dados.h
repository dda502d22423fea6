// The data folder, the log and the clock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace nuvra::dorvi {

// The user's local application-data folder joined with "Nuvra"; none when the user has no
// folder of their own for it. Never creates it.
std::optional<std::filesystem::path> pasta_dados();
// Appends "<seconds> <texto>\n" to dorvi.log in the data folder, first moving a log above
// 262,144 bytes to dorvi.log.1; a link in the log's place is never followed. Every failure is
// swallowed.
void escrever_log(std::string_view texto);
// Whole seconds since 1970; 0 for a clock set before then.
std::uint64_t agora_unix();

}  // namespace nuvra::dorvi
