// The archive library behind a small interface, with its gaps closed: only stored and deflate,
// no encryption, no entry that delivers more than it declares, no NUL hidden in a name, no local
// header that disagrees with the central directory, no two entries sharing bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "comum/resultado.h"

namespace nuvra::servico {

inline constexpr std::string_view texto_pacote_corrompido = "Pacote corrompido.";

struct EntradaZip {
    std::string nome;            // as the format defines it (UTF-8, CP437 or the Unicode field)
    bool nul_no_nome = false;    // the stored name holds a NUL
    unsigned bits_execucao = 0;  // the execute bits of a Unix mode, when the archive has one
};

class LeitorZip {
  public:
    // An empty input is no archive.
    [[nodiscard]] static Resultado<LeitorZip> abrir(std::string_view bytes);
    LeitorZip(LeitorZip&&) noexcept;
    ~LeitorZip();

    std::uint64_t quantas() const;
    [[nodiscard]] Resultado<EntradaZip> entrada(std::uint64_t indice) const;
    // Delivers the decompressed data in blocks; fails with the reader's text for bad data, or
    // with the first failure `destino` returns.
    [[nodiscard]] Resultado<void> copiar(
        std::uint64_t indice,
        const std::function<Resultado<void>(std::string_view)>& destino) const;

  private:
    struct Estado;
    explicit LeitorZip(std::unique_ptr<Estado> estado);
    std::unique_ptr<Estado> estado_;
};

}  // namespace nuvra::servico
