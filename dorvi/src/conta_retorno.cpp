#include "dorvi/src/conta_retorno.h"

#include <cstdint>

#include "base/texto.h"

namespace nuvra::dorvi {

namespace {

bool espaco_unicode(std::uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Decodes the character at the front of valid UTF-8 text; returns its length in bytes.
std::size_t decodificar(std::string_view t, std::uint32_t& c) {
    auto b = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(t[i]));
    };
    std::uint32_t b0 = b(0);
    if (b0 < 0x80) return c = b0, 1;
    if (b0 < 0xE0) return c = ((b0 & 0x1F) << 6) | (b(1) & 0x3F), 2;
    if (b0 < 0xF0) return c = ((b0 & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F), 3;
    c = ((b0 & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    return 4;
}

}  // namespace

std::string resposta_pronto() {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: "
           "close\r\nContent-Length: " +
           std::to_string(pagina_pronto.size()) + "\r\n\r\n" + std::string(pagina_pronto);
}

std::optional<std::string_view> proxima_palavra(std::string_view& resto) {
    std::uint32_t c;
    std::size_t n;
    while (!resto.empty() && espaco_unicode((n = decodificar(resto, c), c)))
        resto.remove_prefix(n);
    if (resto.empty()) return std::nullopt;
    std::size_t fim = 0;
    while (fim < resto.size() && !espaco_unicode((n = decodificar(resto.substr(fim), c), c)))
        fim += n;
    std::string_view palavra = resto.substr(0, fim);
    resto.remove_prefix(fim);
    return palavra;
}

std::optional<std::string_view> parametro_da_consulta(std::string_view alvo,
                                                      std::string_view nome) {
    std::size_t interrogacao = alvo.find('?');
    if (interrogacao == std::string_view::npos) return std::nullopt;
    std::string_view consulta = alvo.substr(interrogacao + 1);
    for (;;) {
        std::size_t e = consulta.find('&');
        std::string_view parte = consulta.substr(0, e);
        if (parte.size() > nome.size() && parte.starts_with(nome) && parte[nome.size()] == '=')
            return parte.substr(nome.size() + 1);
        if (e == std::string_view::npos) return std::nullopt;
        consulta.remove_prefix(e + 1);
    }
}

std::optional<std::string> codigo_do_retorno(std::string_view linha, std::string_view estado) {
    if (linha.size() > limite_primeira_linha || !utf8_valido(linha)) return std::nullopt;
    std::string_view resto = linha;
    if (!proxima_palavra(resto)) return std::nullopt;  // the method is not looked at
    std::optional<std::string_view> alvo = proxima_palavra(resto);
    if (!alvo || !alvo->starts_with("/retorno")) return std::nullopt;
    std::optional<std::string_view> recebido = parametro_da_consulta(*alvo, "estado");
    if (!recebido || *recebido != estado) return std::nullopt;
    std::optional<std::string_view> codigo = parametro_da_consulta(*alvo, "codigo");
    if (!codigo) return std::nullopt;
    return std::string(*codigo);
}

std::string texto_estado(std::span<const unsigned char, 24> bytes) {
    static constexpr char digitos[] = "0123456789abcdef";
    std::string texto;
    texto.reserve(48);
    for (unsigned char b : bytes) {
        texto += digitos[b >> 4];
        texto += digitos[b & 0x0F];
    }
    return texto;
}

}  // namespace nuvra::dorvi
