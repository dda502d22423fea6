// The archive's own records, read straight from its bytes: what the archive library does not
// check for us (raw names, local headers that agree with the central directory, entries whose
// data do not overlap).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.h"

namespace nuvra::servico {

struct EntradaCentral {
    std::string nome;  // exactly as stored
    // The name of an Info-ZIP Unicode Path field that belongs to this very name (its checksum
    // matches), which then stands in for the stored one.
    std::optional<std::string> nome_unicode;
    std::uint16_t bits = 0, metodo = 0;
    std::uint32_t crc = 0;
    std::uint64_t comprimido = 0, tamanho = 0, local = 0;
};

// The central directory, in index order. Fails when the end records or the directory cannot
// be walked.
[[nodiscard]] Resultado<std::vector<EntradaCentral>> diretorio_central(
    std::string_view arquivo_zip);

// The entry's local header is there and agrees with the central directory: signature, name,
// method and, where the local header carries them, the sizes.
bool cabecalho_local_confere(std::string_view arquivo_zip, const EntradaCentral& entrada);

// Where the entry's data start, right after its local header; none when that header does not
// fit in the archive.
std::optional<std::uint64_t> inicio_dos_dados(std::string_view arquivo_zip,
                                              const EntradaCentral& entrada);

// No two entries share bytes, from their local header to the end of their data: otherwise a
// small archive can unpack to any size, or an entry can carry another's bytes.
bool sem_sobreposicao(std::string_view arquivo_zip, const std::vector<EntradaCentral>& entradas);

}  // namespace nuvra::servico
