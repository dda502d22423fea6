// The reader over archives written by hand, for what no archiver writes on request: a NUL in a
// name, code page 437 names, ZIP64 values, the encryption flag, several disks.
#include "servico/src/zip_leitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nuvra::servico {
namespace {

using namespace std::string_literals;

struct Item {
    std::string nome;
    std::uint16_t bits = 0, metodo = 0, feita_por = 20;
    std::uint32_t atributos = 0;
    std::string extra;         // central directory's extra fields
    bool zip64_local = false;  // the offset is in a ZIP64 field
};

void u16(std::string& s, unsigned v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void u32(std::string& s, std::uint32_t v) {
    u16(s, v & 0xFFFF);
    u16(s, v >> 16);
}
void u64(std::string& s, std::uint64_t v) {
    u32(s, static_cast<std::uint32_t>(v));
    u32(s, static_cast<std::uint32_t>(v >> 32));
}

// Empty stored entries; `disco` goes into the end record's disk numbers.
std::string zip_minimo(const std::vector<Item>& itens, unsigned disco = 0) {
    std::string locais, central;
    for (const auto& it : itens) {
        const auto deslocamento = static_cast<std::uint32_t>(locais.size());
        locais += "PK\x03\x04"s;
        u16(locais, 10), u16(locais, it.bits), u16(locais, it.metodo), u16(locais, 0),
            u16(locais, 0);
        u32(locais, 0), u32(locais, 0), u32(locais, 0);
        u16(locais, static_cast<unsigned>(it.nome.size())), u16(locais, 0);
        locais += it.nome;
        std::string extra = it.extra;
        if (it.zip64_local) {
            u16(extra, 1), u16(extra, 8);
            u64(extra, deslocamento);
        }
        central += "PK\x01\x02"s;
        u16(central, it.feita_por), u16(central, 10), u16(central, it.bits),
            u16(central, it.metodo), u16(central, 0), u16(central, 0);
        u32(central, 0), u32(central, 0), u32(central, 0);
        u16(central, static_cast<unsigned>(it.nome.size()));
        u16(central, static_cast<unsigned>(extra.size())), u16(central, 0);
        u16(central, 0), u16(central, 0), u32(central, it.atributos);
        u32(central, it.zip64_local ? 0xFFFFFFFF : deslocamento);
        central += it.nome + extra;
    }
    std::string fim = "PK\x05\x06"s;
    u16(fim, disco), u16(fim, disco);
    u16(fim, static_cast<unsigned>(itens.size())), u16(fim, static_cast<unsigned>(itens.size()));
    u32(fim, static_cast<std::uint32_t>(central.size()));
    u32(fim, static_cast<std::uint32_t>(locais.size()));
    u16(fim, 0);
    return locais + central + fim;
}

TEST(LeitorZip, NomesComoOFormatoDefine) {
    const auto unicode = [](const std::string& texto, std::uint32_t crc) {
        std::string e;
        u16(e, 0x7075), u16(e, static_cast<unsigned>(5 + texto.size()));
        e.push_back(1);
        u32(e, crc);
        return e + texto;
    };
    const struct {
        Item item;
        std::string nome;
        bool nul;
    } casos[] = {
        {{"a.txt"}, "a.txt", false},
        // Without the UTF-8 flag, code page 437, even for bytes that would be valid UTF-8.
        {{"caf\x82.txt"}, "café.txt", false},
        {{"caf\xc3\xa9.txt"}, "caf├⌐.txt", false},
        {{"\x01x"}, "☺x", false},
        {{"caf\xc3\xa9.txt", 0x0800}, "café.txt", false},
        // The Unicode Path field of this very name (CRC-32 of "caf\x82.txt") stands in for it.
        {{"caf\x82.txt", 0, 0, 20, 0, unicode("ção.txt", 0xA0976E8F)}, "ção.txt", false},
        {{"caf\x82.txt", 0, 0, 20, 0, unicode("ção.txt", 1)}, "café.txt", false},
        {{"b\0c.txt"s}, "b c.txt", true},
        {{"b\0c.txt"s, 0x0800}, "b c.txt", true},
        {{"z64.txt", 0, 0, 20, 0, "", true}, "z64.txt", false},
    };
    for (const auto& c : casos) {
        const auto z = zip_minimo({c.item});
        const auto zip = LeitorZip::abrir(z);
        ASSERT_TRUE(zip.has_value()) << c.nome;
        ASSERT_EQ(zip->quantas(), 1u);
        const auto e = zip->entrada(0);
        ASSERT_TRUE(e.has_value()) << c.nome;
        EXPECT_EQ(e->nome, c.nome);
        EXPECT_EQ(e->nul_no_nome, c.nul) << c.nome;
    }
}

TEST(LeitorZip, ModoUnixSoDeArquivosUnix) {
    const auto modo = [](std::uint16_t feita_por) {
        const auto z = zip_minimo({{"x", 0, 0, feita_por, 0104755u << 16}});
        return LeitorZip::abrir(z)->entrada(0)->bits_execucao;
    };
    EXPECT_EQ(modo(3 << 8 | 30), 0111u);
    EXPECT_EQ(modo(0 << 8 | 20), 0u);
}

TEST(LeitorZip, RecusaOQueNaoLe) {
    const std::string corrompido(texto_pacote_corrompido);
    // Refused on opening.
    std::string fora = zip_minimo({{"a.txt"}});
    fora[fora.size() - 6] = '\x7F';  // the directory's offset, past the end
    std::string extra_cortado;
    u16(extra_cortado, 0x5455), u16(extra_cortado, 9);
    for (const std::string& z :
         {""s, "não é zip"s, fora, zip_minimo({{"a"}}, 1), zip_minimo({{"\xff", 0x0800}}),
          zip_minimo({{"a", 0, 0, 20, 0, extra_cortado}}), zip_minimo({{"a", 0, 99}})}) {
        const auto zip = LeitorZip::abrir(z);
        EXPECT_EQ(zip ? "" : zip.error(), corrompido) << z.size();
    }
    // Refused entry by entry.
    for (const Item& it : {Item{"cifrado", 0x0001}, Item{"bzip2", 0, 12}, Item{"lzma", 0, 14}}) {
        const auto z = zip_minimo({{"antes"}, it});
        const auto zip = LeitorZip::abrir(z);
        ASSERT_TRUE(zip.has_value()) << it.nome;
        EXPECT_TRUE(zip->entrada(0).has_value());
        const auto e = zip->entrada(1);
        EXPECT_EQ(e ? "" : e.error(), corrompido) << it.nome;
    }
}

}  // namespace
}  // namespace nuvra::servico
