#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dorvi/src/conta_retorno.h"

namespace nuvra::dorvi {
namespace {

std::vector<std::string> palavras(std::string_view linha) {
    std::vector<std::string> saida;
    while (auto p = proxima_palavra(linha))
        saida.emplace_back(*p);
    return saida;
}

TEST(ProximaPalavra, SeparaEmQualquerEspacoUnicode) {
    struct Caso {
        std::string linha;
        std::vector<std::string> esperado;
    };
    const Caso casos[] = {
        {"GET /retorno?a=1 HTTP/1.1\r\n", {"GET", "/retorno?a=1", "HTTP/1.1"}},
        {"  \t GET\v\f/x  ", {"GET", "/x"}},
        {"GET\xC2\xA0/x\xE3\x80\x80y\xE2\x80\xA8z\xC2\x85w", {"GET", "/x", "y", "z", "w"}},
        // U+200B and U+180E are not White_Space.
        {"a\xE2\x80\x8B"
         "b \xE1\xA0\x8E",
         {"a\xE2\x80\x8B"
          "b",
          "\xE1\xA0\x8E"}},
        {" \r\n", {}},
        {"", {}},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(palavras(caso.linha), caso.esperado) << caso.linha;
}

TEST(ParametroDaConsulta, PrimeiraParteComNomeEIgual) {
    struct Caso {
        std::string alvo, nome;
        std::optional<std::string> esperado;
    };
    const Caso casos[] = {
        {"/retorno", "estado", std::nullopt},
        {"/retorno?estado=a&estado=b", "estado", "a"},
        {"/retorno?estado&estado=b", "estado", "b"},
        {"/retorno?estadox=a&xestado=b", "estado", std::nullopt},
        {"/retorno?codigo=", "codigo", ""},
        {"/retorno?codigo=a%20b+c=d", "codigo", "a%20b+c=d"},
        {"/retorno?x=1?codigo=2&codigo=3", "codigo", "3"},
        {"/retorno?&&codigo=9&", "codigo", "9"},
    };
    for (const auto& c : casos) {
        auto valor = parametro_da_consulta(c.alvo, c.nome);
        EXPECT_EQ(valor ? std::optional<std::string>(*valor) : std::nullopt, c.esperado) << c.alvo;
    }
}

constexpr std::string_view estado = "00112233445566778899aabbccddeeff0011223344556677";

TEST(CodigoDoRetorno, SoOAlvoRetornoComOEstadoExato) {
    const std::string e(estado);
    std::string estado_maiusculo = e;
    estado_maiusculo[20] = 'A';  // "a" upper-cased
    std::string estado_outro = e;
    estado_outro.back() = '8';
    struct Caso {
        std::string linha;
        std::optional<std::string> codigo;
    };
    const Caso casos[] = {
        {"GET /retorno?estado=" + e + "&codigo=abc HTTP/1.1\r\n", "abc"},
        {"GET /retorno?codigo=c%2B+d&estado=" + e + " HTTP/1.1\r\n", "c%2B+d"},
        {"GET /retorno?estado=" + e + "&codigo= HTTP/1.1\r\n", ""},
        {"GET /retornoxyz/abc?estado=" + e + "&codigo=1 HTTP/1.1\r\n", "1"},
        {"POST\t/retorno?estado=" + e + "&codigo=1", "1"},  // cut off before the line feed
        {"GET /retorno?estado=" + e + " HTTP/1.1\r\n", std::nullopt},
        {"GET /retorno?codigo=1 HTTP/1.1\r\n", std::nullopt},
        {"GET /retorno?estado=" + estado_maiusculo + "&codigo=1 HTTP/1.1\r\n", std::nullopt},
        {"GET /retorno?estado=" + estado_outro + "&codigo=1 HTTP/1.1\r\n", std::nullopt},
        {"GET /favicon.ico HTTP/1.1\r\n", std::nullopt},
        {"GET /Retorno?estado=" + e + "&codigo=1 HTTP/1.1\r\n", std::nullopt},
        {"GET\r\n", std::nullopt},
        {"", std::nullopt},
        {"GET /retorno?estado=" + e + "&codigo=\xFF HTTP/1.1\r\n", std::nullopt},
        {"GET /retorno?estado=" + e + "&codigo=" + std::string(limite_primeira_linha, 'x'),
         std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(codigo_do_retorno(c.linha, estado), c.codigo) << c.linha;
}

TEST(Respostas, TamanhosCorretos) {
    EXPECT_EQ(resposta_nao_encontrado.size(), 64u);
    // Content-Length counts bytes, and the page holds two-byte characters.
    std::string pronto = resposta_pronto();
    auto fim_cabecalho = pronto.find("\r\n\r\n");
    ASSERT_NE(fim_cabecalho, std::string::npos);
    std::string_view corpo = std::string_view(pronto).substr(fim_cabecalho + 4);
    auto inicio = pronto.find("Content-Length: ") + 16;
    std::size_t declarado = 0;
    std::from_chars(pronto.data() + inicio, pronto.data() + fim_cabecalho, declarado);
    EXPECT_EQ(declarado, corpo.size());
    EXPECT_EQ(corpo, pagina_pronto);
}

TEST(TextoEstado, HexadecimalMinusculoAltaPrimeiro) {
    std::array<unsigned char, 24> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 11);
    bytes[0] = 0x0F;
    bytes[23] = 0xF0;
    EXPECT_EQ(texto_estado(bytes), "0f0b16212c37424d58636e79848f9aa5b0bbc6d1dce7f2f0");
}

}  // namespace
}  // namespace nuvra::dorvi
