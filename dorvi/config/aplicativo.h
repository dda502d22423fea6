// What the desktop application knows of itself before it starts: identity, its one window, the
// page's content security policy and the updater settings. Fixed at build time.
#pragma once

#include <string>
#include <string_view>

#include "comum/configuracao.h"

namespace nuvra::dorvi::config {

inline constexpr std::string_view nome_produto = "Nuvra Dorvi";
inline constexpr std::string_view executavel = "NuvraDorvi";
inline constexpr std::string_view versao = nuvra::config::versao_dorvi;
inline constexpr std::string_view identificador = "com.nuvrasoftware.dorvi";
inline constexpr std::string_view pacote = "nuvra-dorvi";

struct Janela {
    std::string_view rotulo;
    std::string_view pagina;
    std::string_view titulo;
    int largura, altura;
    int largura_minima, altura_minima;
};
inline constexpr Janela janela{"main", "index.html", "Nuvra Dorvi", 1040, 680, 760, 520};

// The page's own origin: a scheme of ours, so nothing outside the embedded files is "self".
inline constexpr std::string_view esquema = "dorvi";
inline constexpr std::string_view origem = "dorvi://localhost";
// WebView2 serves no scheme of ours: the page's origin there is a host nothing is fetched from,
// whose every request is answered from the embedded files.
inline constexpr std::string_view origem_webview2 = "https://dorvi.localhost";

inline constexpr std::string_view politica_conteudo =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self'";

struct Atualizador {
    std::string endpoint;
    std::string_view pubkey;
    std::string_view modo_instalacao;
};
inline Atualizador atualizador() {
    return {std::string(nuvra::config::servidor_padrao) + "/dorvi/latest.json",
            nuvra::config::chave_atualizador, "passive"};
}

}  // namespace nuvra::dorvi::config
