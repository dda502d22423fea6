// The page's files and the icons, embedded at build time, and how the page's files are served.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuvra::dorvi {

struct AtivoEmbutido {
    std::string_view chave;  // "/" + path below the folder, forward slashes
    std::span<const unsigned char> dados;
};

// The eight page files, Brotli-compressed.
std::span<const AtivoEmbutido> ativos_da_pagina();
// The application icons as PNG bytes, keyed by file name ("32x32.png", "128x128.png").
std::span<const AtivoEmbutido> icones();

struct RespostaAtivo {
    int status;
    std::string tipo;  // content type
    std::string corpo;
    bool html;  // HTML answers carry the content security policy
};

// The answer's headers: its content type and, on HTML, the content security policy.
std::vector<std::pair<std::string, std::string>> cabecalhos_resposta(const RespostaAtivo& resposta);

// Answers a request path of the page's origin (still percent-encoded) from `tabela`.
RespostaAtivo servir_ativo(std::span<const AtivoEmbutido> tabela, std::string_view caminho);

std::string decodificar_percentual(std::string_view texto);
std::optional<std::string> descomprimir_brotli(std::span<const unsigned char> dados);

}  // namespace nuvra::dorvi
