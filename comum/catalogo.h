// The signed catalogue: its entries, the signature scheme and the manifest reader.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "comum/json_estrito.h"
#include "comum/resultado.h"

namespace nuvra {

// A catalogue entry: `Texto` is std::string for an entry that is kept, std::string_view for one
// seen where the reading found it.
template <class Texto>
struct CamposApp {
    Texto id;
    Texto nome;
    Texto descricao;
    float matiz = 0;
    Texto versao;
    Texto url;
    Texto sha256;
    std::uint64_t tamanho = 0;
    Texto exe;
    Texto notas;
};
using AppCatalogo = CamposApp<std::string>;
using VistaApp = CamposApp<std::string_view>;

[[nodiscard]] AppCatalogo possuir(const VistaApp& vista);

// A manifest read without copying its texts: each entry's texts view the manifest itself, or
// `resolvidos` for those whose escapes had to be resolved. Valid while the manifest's text is.
struct CatalogoLido {
    std::vector<VistaApp> apps;
    std::unique_ptr<char[]> resolvidos;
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
// The same reading, rules and texts, with the entries left where they lie.
[[nodiscard]] Resultado<CatalogoLido> ler_manifesto_no_lugar(std::string_view manifesto);
// Reads the `apps` array of a tree and its entries (no rule checks).
[[nodiscard]] Resultado<std::vector<AppCatalogo>> ler_lista_apps(const ValorJson& apps);

// The check both programs make on a signed catalogue, with the built-in key and prefix: the
// signature, then the manifest, with the three texts above. The manifest is read on this thread
// while a second one checks the signature; nothing read is handed out unless it holds.
[[nodiscard]] Resultado<std::vector<AppCatalogo>> verificar_catalogo(std::string_view manifesto,
                                                                     std::string_view assinatura);
// The same check, the entries left in the manifest (valid while it is): for a reader that keeps
// one entry of thousands.
[[nodiscard]] Resultado<CatalogoLido> verificar_catalogo_no_lugar(std::string_view manifesto,
                                                                  std::string_view assinatura);

}  // namespace nuvra
