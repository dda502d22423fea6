// The application's self-update: check the maker's manifest, fetch and verify the new setup
// program, hand it to the service and end.
#pragma once

#include <chrono>
#include <cstdint>

#include "base/resultado.h"
#include "dorvi/src/aplicativo.h"

namespace nuvra::dorvi {

// The updater sets none; without them a silent server would hold the update thread for good.
inline constexpr std::chrono::seconds limite_verificacao{60};
inline constexpr std::chrono::seconds limite_download_setup{1800};
// A real manifest is about a kilobyte; a server must not make the app hold more than this.
inline constexpr std::uint64_t maior_manifesto = 1ull << 20;
// The setup program is held whole in memory; the service refuses a larger one anyway.
inline constexpr std::uint64_t maior_setup = 1ull << 30;

// Success: no update, an update postponed by an install under way, or the update handed to
// the service (the application is then ending with exit code 0).
[[nodiscard]] Resultado<void> autoatualizar(Aplicativo& app);

}  // namespace nuvra::dorvi
