// The signed catalogue: its entries and the one check a program makes before it trusts one.
// The check's two steps, each alone, are in catalogo_etapas.h, for tests and benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.h"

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

// What the signature covers, as one buffer: the built-in prefix followed directly by the
// manifest.
[[nodiscard]] std::string mensagem_catalogo(std::string_view manifesto);

// The check both programs make on a signed catalogue, with the built-in key, on the calling
// thread: the signature over `mensagem` (the built-in prefix followed by the manifest, as
// mensagem_catalogo lays it out or as a reader lays the manifest after it), then, only when it
// holds, the manifest after the prefix; with the three texts above.
[[nodiscard]] Resultado<std::vector<AppCatalogo>> verificar_catalogo(std::string_view mensagem,
                                                                     std::string_view assinatura);

}  // namespace nuvra
