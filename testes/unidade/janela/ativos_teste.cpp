#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "dorvi/src/ativos.h"

namespace nuvra::dorvi {
namespace {

std::vector<unsigned char> comprimir(std::string_view texto) {
    std::vector<unsigned char> saida(BrotliEncoderMaxCompressedSize(texto.size()) + 16);
    std::size_t tamanho = saida.size();
    EXPECT_TRUE(BrotliEncoderCompress(
        BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_DEFAULT_MODE, texto.size(),
        reinterpret_cast<const uint8_t*>(texto.data()), &tamanho, saida.data()));
    saida.resize(tamanho);
    return saida;
}

// A table whose entries each say which key answered.
struct Tabela {
    std::vector<std::string> chaves;
    std::vector<std::vector<unsigned char>> dados;
    std::vector<AtivoEmbutido> ativos;
    explicit Tabela(std::vector<std::string> c) : chaves(std::move(c)) {
        for (const auto& chave : chaves)
            dados.push_back(comprimir(chave));
        for (std::size_t i = 0; i < chaves.size(); ++i)
            ativos.push_back({chaves[i], dados[i]});
    }
};

TEST(Ativos, OrdemDeBuscaDoCaminhoPedido) {
    Tabela tabela({"/index.html", "/a", "/a.html", "/a/index.html", "/b.html", "/c/index.html",
                   "/d e.css", "/fonts/x.woff2"});
    struct Caso {
        std::string pedido, chave, tipo;
    } casos[] = {
        {"/", "/index.html", "text/html"},
        {"", "/index.html", "text/html"},
        {"/a", "/a", "application/octet-stream"},
        {"/a/", "/a", "application/octet-stream"},
        {"/b", "/b.html", "text/html"},
        {"/c", "/c/index.html", "text/html"},
        {"/c/", "/c/index.html", "text/html"},
        {"/d%20e.css", "/d e.css", "text/css"},
        {"/fonts/x.woff2", "/fonts/x.woff2", "font/woff2"},
        {"/%66onts/x.woff2", "/fonts/x.woff2", "font/woff2"},
        {"/nada.js", "/index.html", "text/html"},
        {"/A", "/index.html", "text/html"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.pedido);
        auto r = servir_ativo(tabela.ativos, caso.pedido);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.corpo, caso.chave);
        EXPECT_EQ(r.tipo, caso.tipo);
        EXPECT_EQ(r.html, caso.tipo == "text/html");
    }
}

TEST(Ativos, SemPaginaInicialOQueNaoExisteDa500) {
    Tabela tabela({"/dorvi.css"});
    auto r = servir_ativo(tabela.ativos, "/nada/");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.corpo, "asset not found: nada");
    EXPECT_FALSE(r.html);
}

TEST(Ativos, DadosComprimidosDanificadosNaoSaoServidos) {
    auto bom = comprimir(std::string(5000, 'x') + "fim");
    std::vector<unsigned char> cortado(bom.begin(), bom.begin() + bom.size() / 2);
    std::vector<unsigned char> com_sobra = bom;
    com_sobra.push_back(0);
    EXPECT_EQ(descomprimir_brotli(bom), std::string(5000, 'x') + "fim");
    EXPECT_EQ(descomprimir_brotli(cortado), std::nullopt);
    EXPECT_EQ(descomprimir_brotli(com_sobra), std::nullopt);

    AtivoEmbutido tabela[] = {{"/index.html", cortado}};
    EXPECT_EQ(servir_ativo(tabela, "/").status, 500);
}

TEST(Ativos, AsOitoPaginasEmbutidasSaoOsArquivosDeUi) {
    struct Caso {
        std::string arquivo, tipo;
    } casos[] = {
        {"index.html", "text/html"},
        {"dorvi.css", "text/css"},
        {"dorvi.js", "text/javascript"},
        {"logo.png", "image/png"},
        {"fonts/inter-400.woff2", "font/woff2"},
        {"fonts/inter-500.woff2", "font/woff2"},
        {"fonts/inter-600.woff2", "font/woff2"},
        {"fonts/montserrat-latin.woff2", "font/woff2"},
    };
    EXPECT_EQ(ativos_da_pagina().size(), std::size(casos));
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.arquivo);
        std::ifstream arquivo(NUVRA_RAIZ "/ui/" + caso.arquivo, std::ios::binary);
        std::string esperado{std::istreambuf_iterator<char>(arquivo), {}};
        auto r = servir_ativo(ativos_da_pagina(), "/" + caso.arquivo);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.tipo, caso.tipo);
        EXPECT_TRUE(r.corpo == esperado);
    }
}

}  // namespace
}  // namespace nuvra::dorvi
