#include "servico/src/zip_dados.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <new>
#include <string>

#include "servico/src/zip_leitor.h"

namespace nuvra::servico {

namespace {

// Entries up to this size are inflated in one call, the fastest way; larger ones stream, so a
// thread's scratch memory stays small whatever the package holds.
constexpr std::size_t limite_inteiro = 8u << 20;
constexpr std::size_t bloco_fluxo = 1u << 20;

std::unexpected<std::string> corrompido() {
    return falha(std::string(texto_pacote_corrompido));
}

// Data faults are told in the fixed English texts of the install's reply ("Invalid checksum",
// "corrupt deflate stream", "incomplete deflate stream"), which the app shows as they stand.
// Memory that cannot be had fails the entry with the last of them, never with an exception.
constexpr std::string_view texto_sem_memoria = "incomplete deflate stream";

std::uint32_t crc_de(std::uint32_t crc, std::string_view bytes) {
    return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

// What complete data that came out of an entry still has to pass, the checksum first, so that
// data both damaged and short is told as a checksum fault.
Resultado<void> conferir_fim(const DadosZip& d, std::uint32_t crc, std::uint64_t total) {
    if (crc != d.crc) return falha("Invalid checksum");
    if (total < d.tamanho) {
        if (d.metodo == metodo_deflate) return falha("incomplete deflate stream");
        return corrompido();
    }
    return {};
}

}  // namespace

Extrator::Extrator() : descompressor_(libdeflate_alloc_decompressor()) {}

Extrator::~Extrator() {
    libdeflate_free_decompressor(descompressor_);
}

bool Extrator::reservar(std::size_t tamanho) {
    memoria_.reset(new (std::nothrow) char[tamanho]);
    tamanho_memoria_ = memoria_ ? tamanho : 0;
    return memoria_ != nullptr;
}

Resultado<void> Extrator::extrair(const DadosZip& d,
                                  const std::function<Resultado<void>(std::string_view)>& destino) {
    if (d.metodo == metodo_guardado) {
        // Stored data go to the file straight from the package, checked first.
        const auto dados = d.comprimidos;
        if (dados.size() > d.tamanho) return corrompido();
        if (auto r = conferir_fim(d, crc_de(0, dados), dados.size()); !r) return r;
        return destino(dados);
    }
    if (d.metodo != metodo_deflate) return corrompido();
    if (descompressor_ == nullptr) return falha(std::string(texto_sem_memoria));
    if (d.tamanho <= limite_inteiro) return inteiro(d, destino);
    return em_blocos(d, destino);
}

Resultado<void> Extrator::inteiro(const DadosZip& d,
                                  const std::function<Resultado<void>(std::string_view)>& destino) {
    const auto tamanho = static_cast<std::size_t>(d.tamanho);
    if (tamanho_memoria_ < std::max<std::size_t>(tamanho, 1)) {
        // Grown in steps, so a run of slightly larger entries does not reallocate each time.
        const auto novo = std::min(
            limite_inteiro, std::max({tamanho, 2 * tamanho_memoria_, std::size_t{64} << 10}));
        if (!reservar(novo)) return falha(std::string(texto_sem_memoria));
    }
    std::size_t lidos = 0, saida = 0;
    const auto r =
        libdeflate_deflate_decompress_ex(descompressor_, d.comprimidos.data(), d.comprimidos.size(),
                                         memoria_.get(), tamanho, &lidos, &saida);
    if (r == LIBDEFLATE_SUCCESS) {
        const std::string_view dados(memoria_.get(), saida);
        if (conferir_fim(d, crc_de(0, dados), saida)) return destino(dados);
    }
    // This inflate reads a stream cut short as if zeros followed, which can pass for data or
    // overflow the room: whatever it refuses is read again as a large entry is, so one fault
    // gets one text whatever the entry's size. Only a failing entry pays for the second pass.
    return em_blocos(d, destino);
}

Resultado<void> Extrator::em_blocos(
    const DadosZip& d, const std::function<Resultado<void>(std::string_view)>& destino) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return falha(std::string(texto_sem_memoria));
    struct Fim {
        z_stream* z;
        ~Fim() { inflateEnd(z); }
    } fim{&z};
    if (tamanho_memoria_ < bloco_fluxo && !reservar(bloco_fluxo))
        return falha(std::string(texto_sem_memoria));
    auto entrada = d.comprimidos;
    std::uint64_t total = 0;
    std::uint32_t crc = 0;
    for (;;) {
        if (z.avail_in == 0 && !entrada.empty()) {
            // zlib counts in 32 bits; a package reaches 4 GiB.
            const auto parte = std::min<std::size_t>(entrada.size(), 1u << 30);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entrada.data()));
            z.avail_in = static_cast<uInt>(parte);
            entrada.remove_prefix(parte);
        }
        z.next_out = reinterpret_cast<Bytef*>(memoria_.get());
        z.avail_out = static_cast<uInt>(bloco_fluxo);
        const int r = inflate(&z, Z_NO_FLUSH);
        if (r == Z_DATA_ERROR || r == Z_NEED_DICT) return falha("corrupt deflate stream");
        if (r == Z_MEM_ERROR) return falha(std::string(texto_sem_memoria));
        const std::string_view saida(memoria_.get(), bloco_fluxo - z.avail_out);
        total += saida.size();
        if (total > d.tamanho) return corrompido();
        crc = crc_de(crc, saida);
        if (!saida.empty())
            if (auto escrito = destino(saida); !escrito) return escrito;
        if (r == Z_STREAM_END) break;
        // No progress is possible only when the input ran out: the stream stops before its end.
        if (r == Z_BUF_ERROR || (saida.empty() && z.avail_in == 0 && entrada.empty()))
            return falha("incomplete deflate stream");
    }
    return conferir_fim(d, crc, total);
}

}  // namespace nuvra::servico
