// The signed catalogue: its entries, the signature scheme and the manifest reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "comum/json_cursor.h"
#include "comum/json_estrito.h"
#include "comum/resultado.h"

namespace nuvra {

struct AppCatalogo {
    std::string id;
    std::string nome;
    std::string descricao;
    float matiz = 0;
    std::string versao;
    std::string url;
    std::string sha256;
    std::uint64_t tamanho = 0;
    std::string exe;
    std::string notas;
};

struct ManifestoAssinado {
    std::string manifesto;
    std::string assinatura;
};

struct CatalogoVerificado {
    std::vector<AppCatalogo> apps;
    std::string manifesto;   // exactly as received
    std::string assinatura;  // exactly as received, not trimmed
};

inline constexpr std::string_view texto_sem_assinatura =
    "O catálogo recebido não tem a assinatura da Nuvra.";
inline constexpr std::string_view texto_formato_inesperado = "Catálogo em formato inesperado.";
inline constexpr std::string_view texto_dados_invalidos = "Catálogo com dados inválidos.";

// Strict Ed25519 over prefix ‖ manifest; key and signature as unpadded base64url.
bool verificar_assinatura(std::string_view chave, std::string_view prefixo,
                          std::string_view manifesto, std::string_view assinatura);

[[nodiscard]] Resultado<std::vector<AppCatalogo>> ler_manifesto(std::string_view manifesto);
// Reads the `apps` array and its entries (no rule checks), from a tree or from the cursor at
// the array.
[[nodiscard]] Resultado<std::vector<AppCatalogo>> ler_lista_apps(const ValorJson& apps);
[[nodiscard]] Resultado<std::vector<AppCatalogo>> ler_lista_apps(CursorJson& cursor);

// The check both programs make on a signed catalogue, with the built-in key and prefix:
// the signature, then the manifest, with the three texts above.
[[nodiscard]] Resultado<std::vector<AppCatalogo>> verificar_catalogo(std::string_view manifesto,
                                                                     std::string_view assinatura);
// The same check over the built-in prefix followed by the manifest in one buffer: a reader that
// writes the manifest there itself spares the signature check a copy of megabytes. A buffer
// that does not begin with the prefix fails as unsigned.
[[nodiscard]] Resultado<std::vector<AppCatalogo>> verificar_catalogo_prefixado(
    std::string_view mensagem, std::string_view assinatura);

}  // namespace nuvra
