// Fetching the signed catalogue from the maker's server, and keeping it in Estado.
#pragma once

#include <string_view>
#include <vector>

#include "comum/catalogo.h"
#include "comum/resultado.h"
#include "dorvi/src/estado.h"

namespace nuvra::dorvi {

inline constexpr std::string_view texto_sem_conexao = "Sem conexão com a Nuvra.";

// The body of /api/catalogo: the strict JSON reading, then the built-in signature check and
// the manifest reading.
Resultado<CatalogoVerificado> ler_envelope(std::string_view corpo);
// GET <server>/api/catalogo, 15 s for the whole exchange.
Resultado<CatalogoVerificado> buscar_catalogo();
// Replaces the stored list, then the stored signed text; hands the apps back.
std::vector<AppCatalogo> guardar_catalogo(Estado& estado, CatalogoVerificado catalogo);

}  // namespace nuvra::dorvi
