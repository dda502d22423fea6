#include "servico/src/zip_dados.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace nuvra::servico {
namespace {

std::string deflate_cru(const std::string& dados) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string saida(deflateBound(&z, dados.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
    z.avail_in = static_cast<uInt>(dados.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = static_cast<uInt>(saida.size());
    deflate(&z, Z_FINISH);
    saida.resize(z.total_out);
    deflateEnd(&z);
    return saida;
}

std::uint32_t crc_de(const std::string& dados) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(dados.data()), static_cast<uInt>(dados.size())));
}

// Text with some randomness, so it compresses but not to nothing.
std::string texto(std::size_t tamanho) {
    std::mt19937 rng(7);
    std::string t;
    while (t.size() < tamanho)
        t += "linha " + std::to_string(rng() % 5000) + " de texto\n";
    t.resize(tamanho);
    return t;
}

struct Entregue {
    std::string dados;
    Resultado<void> r;
};

Entregue extrair(const DadosZip& d) {
    Extrator x;
    Entregue e;
    e.r = x.extrair(d, [&](std::string_view bloco) -> Resultado<void> {
        e.dados += bloco;
        return {};
    });
    return e;
}

// Entries small enough to inflate whole and large enough to stream take the same checks.
TEST(Extrator, ConfereTamanhosECrcNosDoisCaminhos) {
    for (const std::size_t tamanho : {std::size_t{100'000}, std::size_t{9u << 20}}) {
        const std::string original = texto(tamanho);
        const std::string comprimido = deflate_cru(original);
        const std::uint32_t crc = crc_de(original);
        const auto com = [&](std::string_view c, std::uint64_t t, std::uint32_t k,
                             std::uint16_t m = metodo_deflate) {
            return DadosZip{c, t, k, m};
        };
        const struct {
            std::string nome;
            DadosZip dados;
            std::vector<std::string> erros;  // empty: succeeds
        } casos[] = {
            {"inteiro", com(comprimido, tamanho, crc), {}},
            {"guardado", com(original, tamanho, crc, metodo_guardado), {}},
            {"crc", com(comprimido, tamanho, crc ^ 1), {"Invalid checksum"}},
            {"crc-guardado",
             com(original, tamanho, crc ^ 1, metodo_guardado),
             {"Invalid checksum"}},
            {"declara-menos", com(comprimido, tamanho - 1, crc), {"Pacote corrompido."}},
            {"declara-menos-guardado",
             com(original, tamanho - 1, crc, metodo_guardado),
             {"Pacote corrompido."}},
            {"declara-mais", com(comprimido, tamanho + 1, crc), {"incomplete deflate stream"}},
            {"declara-mais-guardado",
             com(original, tamanho + 1, crc, metodo_guardado),
             {"Pacote corrompido."}},
            {"cortado",
             com(std::string_view(comprimido).substr(0, comprimido.size() / 2), tamanho, crc),
             {"incomplete deflate stream"}},
            {"lixo", com(std::string(5000, '\xff'), tamanho, crc), {"corrupt deflate stream"}},
        };
        for (const auto& c : casos) {
            const auto e = extrair(c.dados);
            const auto rotulo = c.nome + " " + std::to_string(tamanho);
            // Never more than the declared size reaches the file, whatever the data claim.
            EXPECT_LE(e.dados.size(), c.dados.tamanho) << rotulo;
            if (c.erros.empty()) {
                ASSERT_TRUE(e.r.has_value()) << rotulo << ": " << e.r.error();
                EXPECT_TRUE(e.dados == original) << rotulo;
            } else {
                ASSERT_FALSE(e.r.has_value()) << rotulo;
                EXPECT_NE(std::ranges::find(c.erros, e.r.error()), c.erros.end())
                    << rotulo << ": " << e.r.error();
            }
        }
    }
}

// A stream cut short is the same fault whichever path the entry's size takes, and gets the
// same text: the whole-entry inflate must not read past the cut.
TEST(Extrator, CorteEmQualquerPontoEIncompleto) {
    std::string repetido;
    for (int i = 0; i < 5000; ++i)
        repetido += "hello world ";
    for (const std::string& original : {repetido, texto(9u << 20)}) {
        const std::string comprimido = deflate_cru(original);
        const std::uint32_t crc = crc_de(original);
        // Every cut of the small entry; the stream's last bytes and a few others of the large.
        std::vector<std::size_t> cortes;
        for (std::size_t k = 1; k < comprimido.size(); ++k)
            if (original.size() < (1u << 20) || k <= 8 || k % (comprimido.size() / 5) == 0)
                cortes.push_back(k);
        for (const std::size_t k : cortes) {
            const auto e = extrair({std::string_view(comprimido).substr(0, comprimido.size() - k),
                                    original.size(), crc, metodo_deflate});
            ASSERT_FALSE(e.r.has_value()) << original.size() << " menos " << k;
            EXPECT_EQ(e.r.error(), "incomplete deflate stream")
                << original.size() << " menos " << k;
        }
    }
}

TEST(Extrator, FalhaDoDestinoPassaAdiante) {
    const std::string original = texto(20'000);
    const std::string comprimido = deflate_cru(original);
    Extrator x;
    const auto r = x.extrair({comprimido, original.size(), crc_de(original), metodo_deflate},
                             [](std::string_view) -> Resultado<void> { return falha("cheio"); });
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "cheio");
}

}  // namespace
}  // namespace nuvra::servico
