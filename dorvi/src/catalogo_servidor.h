// Fetching the signed catalogue from the maker's server, and keeping it in Estado.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/resultado.h"
#include "comum/catalogo.h"
#include "dorvi/src/estado.h"

namespace nuvra::dorvi {

inline constexpr std::string_view texto_sem_conexao = "Sem conexão com a Nuvra.";
// Far above any real catalogue (10,000 entries take a few MiB): a longer body fails as
// unreadable instead of filling memory.
inline constexpr std::uint64_t maior_catalogo = 64ull << 20;

// The body of /api/catalogo: the strict JSON reading, then the built-in signature check and
// the manifest reading.
[[nodiscard]] Resultado<CatalogoVerificado> ler_envelope(std::string_view corpo);
// GET <server>/api/catalogo, 15 s for the whole exchange.
[[nodiscard]] Resultado<CatalogoVerificado> buscar_catalogo();
// Replaces the stored list, then the stored signed text; hands the apps back.
std::vector<AppCatalogo> guardar_catalogo(Estado& estado, CatalogoVerificado catalogo);

}  // namespace nuvra::dorvi
