#include "dorvi/src/ativos.h"

#include <array>

#include <brotli/decode.h>

#include "dorvi/config/aplicativo.h"

namespace nuvra::dorvi {

namespace {

int valor_hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view tipo_de(std::string_view chave) {
    constexpr std::array<std::pair<std::string_view, std::string_view>, 5> tipos{{
        {".html", "text/html"},
        {".css", "text/css"},
        {".js", "text/javascript"},
        {".png", "image/png"},
        {".woff2", "font/woff2"},
    }};
    for (auto [fim, tipo] : tipos)
        if (chave.ends_with(fim)) return tipo;
    return "application/octet-stream";
}

const AtivoEmbutido* achar(std::span<const AtivoEmbutido> tabela, std::string_view chave) {
    for (const auto& ativo : tabela)
        if (ativo.chave == chave) return &ativo;
    return nullptr;
}

}  // namespace

std::string decodificar_percentual(std::string_view texto) {
    std::string saida;
    saida.reserve(texto.size());
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] == '%' && i + 2 < texto.size()) {
            int alto = valor_hex(texto[i + 1]), baixo = valor_hex(texto[i + 2]);
            if (alto >= 0 && baixo >= 0) {
                saida += static_cast<char>(alto * 16 + baixo);
                i += 2;
                continue;
            }
        }
        saida += texto[i];
    }
    return saida;
}

std::optional<std::string> descomprimir_brotli(std::span<const unsigned char> dados) {
    BrotliDecoderState* estado = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!estado) return std::nullopt;
    std::string saida;
    std::size_t disponivel = dados.size();
    const uint8_t* entrada = dados.data();
    BrotliDecoderResult resultado;
    do {
        std::array<uint8_t, 65536> bloco;
        std::size_t livre = bloco.size();
        uint8_t* destino = bloco.data();
        resultado =
            BrotliDecoderDecompressStream(estado, &disponivel, &entrada, &livre, &destino, nullptr);
        saida.append(reinterpret_cast<const char*>(bloco.data()), bloco.size() - livre);
    } while (resultado == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    BrotliDecoderDestroyInstance(estado);
    // Trailing bytes after the end of the stream mean a damaged entry as much as a short one.
    if (resultado != BROTLI_DECODER_RESULT_SUCCESS || disponivel != 0) return std::nullopt;
    return saida;
}

RespostaAtivo servir_ativo(std::span<const AtivoEmbutido> tabela, std::string_view caminho) {
    std::string limpo = decodificar_percentual(caminho);
    if (limpo.ends_with('/')) limpo.pop_back();
    if (limpo.starts_with('/')) limpo.erase(0, 1);
    const std::string nome = limpo.empty() ? "index.html" : limpo;

    for (const std::string& chave : {"/" + nome, "/" + nome + ".html", "/" + nome + "/index.html",
                                     std::string("/index.html")}) {
        const AtivoEmbutido* ativo = achar(tabela, chave);
        if (!ativo) continue;
        auto corpo = descomprimir_brotli(ativo->dados);
        if (!corpo) break;
        std::string_view tipo = tipo_de(chave);
        return {200, std::string(tipo), std::move(*corpo), tipo == "text/html"};
    }
    return {500, "text/plain", "asset not found: " + nome, false};
}

std::vector<std::pair<std::string, std::string>> cabecalhos_resposta(
    const RespostaAtivo& resposta) {
    std::vector<std::pair<std::string, std::string>> cabecalhos{{"Content-Type", resposta.tipo}};
    if (resposta.html)
        cabecalhos.emplace_back("Content-Security-Policy", std::string(config::politica_conteudo));
    return cabecalhos;
}

}  // namespace nuvra::dorvi
