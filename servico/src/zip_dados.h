// One entry's data, decompressed and checked against what the central directory declares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "base/resultado.h"

struct libdeflate_decompressor;

namespace nuvra::servico {

inline constexpr std::uint16_t metodo_guardado = 0, metodo_deflate = 8;

struct DadosZip {
    std::string_view comprimidos;  // the entry's bytes inside the archive
    std::uint64_t tamanho = 0;     // declared decompressed size
    std::uint32_t crc = 0;
    std::uint16_t metodo = metodo_guardado;
};

// Holds one thread's decompressor and scratch memory, reused from entry to entry.
class Extrator {
  public:
    Extrator();
    Extrator(const Extrator&) = delete;
    Extrator& operator=(const Extrator&) = delete;
    ~Extrator();

    // Hands the data to `destino`: in one piece, after every check, when they fit the scratch
    // memory and pass; otherwise in blocks as they come, the checks ending the stream. Never
    // more than the declared size; the same text for the same fault whatever the size. Fails with
    // "Invalid checksum", "corrupt deflate stream", "incomplete deflate stream", "Pacote
    // corrompido." (sizes that disagree) or the first failure of `destino`.
    [[nodiscard]] Resultado<void> extrair(
        const DadosZip& dados, const std::function<Resultado<void>(std::string_view)>& destino);

  private:
    bool reservar(std::size_t tamanho);
    [[nodiscard]] Resultado<void> inteiro(
        const DadosZip& dados, const std::function<Resultado<void>(std::string_view)>& destino);
    [[nodiscard]] Resultado<void> em_blocos(
        const DadosZip& dados, const std::function<Resultado<void>(std::string_view)>& destino);

    libdeflate_decompressor* descompressor_;
    std::unique_ptr<char[]> memoria_;
    std::size_t tamanho_memoria_ = 0;
};

}  // namespace nuvra::servico
