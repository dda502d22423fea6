// The browser's return to the sign-in listener: which first lines match, and the answers.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nuvra::dorvi {

// The longest first line read from the browser, line feed included; a longer one never matches.
inline constexpr std::size_t limite_primeira_linha = 16384;

inline constexpr std::string_view resposta_nao_encontrado =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

inline constexpr std::string_view pagina_pronto =
    "<!doctype html><meta charset=utf-8><title>Nuvra Dorvi</title><body style=\"font:16px "
    "system-ui;display:grid;place-items:center;height:90vh;color:#0a1a22\"><div "
    "style=text-align:center><h1 style=font-size:1.3rem>Pronto, você entrou.</h1><p>Pode fechar "
    "esta aba e voltar ao Nuvra Dorvi.</p></div>";

// The 200 answer that carries the page.
std::string resposta_pronto();

// The next word of `resto`, words being separated by runs of Unicode White_Space; `resto`
// moves past it. None when only white space is left. `resto` must be valid UTF-8.
std::optional<std::string_view> proxima_palavra(std::string_view& resto);

// The value of the first "nome=" part of the target's query, undecoded; none without a query
// or without such a part.
std::optional<std::string_view> parametro_da_consulta(std::string_view alvo, std::string_view nome);

// The code of a first line that returns to "/retorno" with this state text; none when it does
// not match. Lines that are not valid UTF-8 never match.
std::optional<std::string> codigo_do_retorno(std::string_view linha, std::string_view estado);

// The state text of 24 random bytes: 48 lower-case hexadecimal characters, high half first.
std::string texto_estado(std::span<const unsigned char, 24> bytes);

}  // namespace nuvra::dorvi
