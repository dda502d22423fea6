// The two steps of verificar_catalogo, each alone, for tests, fuzz targets and benchmarks that
// reach one step. Program code calls verificar_catalogo (catalogo.h) instead: ler_manifesto
// reads a manifest without checking any signature, and verificar_assinatura takes the key and
// prefix from its caller rather than the built-in ones.
#pragma once

#include <string_view>
#include <vector>

#include "base/resultado.h"
#include "comum/catalogo.h"

namespace nuvra {

// Strict Ed25519 over prefix ‖ manifest; key and signature as unpadded base64url.
bool verificar_assinatura(std::string_view chave, std::string_view prefixo,
                          std::string_view manifesto, std::string_view assinatura);

// The manifest's entries, each held to the id, version and exe rules; with
// texto_formato_inesperado or texto_dados_invalidos.
[[nodiscard]] Resultado<std::vector<AppCatalogo>> ler_manifesto(std::string_view manifesto);

}  // namespace nuvra
