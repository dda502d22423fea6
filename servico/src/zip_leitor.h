// The archive library behind a small interface, with its gaps closed: only stored and deflate,
// no encryption, no NUL hidden in a name, no local header that disagrees with the central
// directory, no two entries sharing bytes. The library gives names and metadata; the data are
// taken straight from the archive's bytes (zip_dados.h), so that any number of threads can
// decompress entries at once and none streams through the library's small blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/resultado.h"
#include "servico/src/zip_dados.h"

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
    // Where the entry's data lie and what they must give, for an Extrator. Safe to call from
    // several threads at once.
    [[nodiscard]] Resultado<DadosZip> dados(std::uint64_t indice) const;

  private:
    struct Estado;
    explicit LeitorZip(std::unique_ptr<Estado> estado);
    std::unique_ptr<Estado> estado_;
};

}  // namespace nuvra::servico
