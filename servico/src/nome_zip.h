// Checks on the names inside a package: the path an entry may take, and the raw name bytes of
// the central directory (the archive library shows a NUL in a name as a space).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "comum/resultado.h"

namespace nuvra::servico {

inline constexpr std::string_view texto_caminho_invalido = "Pacote com caminho inválido.";

struct CaminhoEntrada {
    std::filesystem::path relativo;  // empty for the top folder itself ("./")
    bool pasta = false;              // the name ends with a separator
};

// Both "/" and "\" separate components. Refuses a NUL, a leading separator, a drive prefix and
// any ".." that climbs above the top; "." and resolved ".." vanish from the result.
[[nodiscard]] Resultado<CaminhoEntrada> caminho_da_entrada(std::string_view nome);

// The names of the central directory, in index order, exactly as stored. Fails when the end
// records or the directory cannot be walked.
[[nodiscard]] Resultado<std::vector<std::string>> nomes_brutos(std::string_view arquivo_zip);

}  // namespace nuvra::servico
