// The one reader of the archive, over its own records (zip_diretorio.h), with the format's gaps
// closed: one disk only, only stored and deflate, no encryption, no NUL hidden in a name, no
// local header that disagrees with the central directory, no two entries sharing bytes. The
// data are taken straight from the archive's bytes (zip_dados.h), so that any number of
// threads can decompress entries at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.h"
#include "servico/src/zip_dados.h"
#include "servico/src/zip_diretorio.h"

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

    std::uint64_t quantas() const { return central_.size(); }
    [[nodiscard]] Resultado<EntradaZip> entrada(std::uint64_t indice) const;
    // Where the entry's data lie and what they must give, for an Extrator. Safe to call from
    // several threads at once.
    [[nodiscard]] Resultado<DadosZip> dados(std::uint64_t indice) const;

  private:
    LeitorZip(std::string_view bytes, std::vector<EntradaCentral> central);

    std::string_view bytes_;
    std::vector<EntradaCentral> central_;
    std::vector<bool> local_confere_;
};

}  // namespace nuvra::servico
