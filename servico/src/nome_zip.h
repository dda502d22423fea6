// Checks on the names inside a package: the path an entry may take. The raw name bytes, a NUL
// among them, come from the reader (zip_leitor.h).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.h"

namespace nuvra::servico {

inline constexpr std::string_view texto_caminho_invalido = "Pacote com caminho inválido.";

// Which names a folder can hold. Windows' rules add devices (NUL, COM1, ... in any folder, with
// any extension), names it would cut at a trailing dot or space, and its reserved characters,
// ":" among them; elsewhere ":" is a character like any other.
enum class RegrasNomes { posix, windows };
RegrasNomes regras_deste_sistema();

// One component of a path names an entry of its own folder, and nothing else: under Windows'
// rules never a drive or a stream (":"), a device or a name Windows would alter.
bool parte_valida(std::string_view parte, RegrasNomes regras);

// Under Windows' rules, a component shaped like a short name (8.3, with a "~" in the first
// part, as "LONGFI~1.TXT"), which may name the same file as a long name beside it.
bool talvez_nome_curto(std::string_view parte, RegrasNomes regras);

struct CaminhoEntrada {
    std::filesystem::path relativo;  // empty for the top folder itself ("./")
    bool pasta = false;              // the name ends with a separator
};

// Both "/" and "\" separate components. Refuses a NUL, a leading separator, a leading drive
// ("C:"), any ".." that climbs above the top and any component that breaks parte_valida; "." and
// resolved ".." vanish from the result, which is always a plain relative path.
[[nodiscard]] Resultado<CaminhoEntrada> caminho_da_entrada(
    std::string_view nome, RegrasNomes regras = regras_deste_sistema());

// `pasta` joined with a relative path from caminho_da_entrada, refused unless the result
// still lies below `pasta`.
[[nodiscard]] Resultado<std::filesystem::path> dentro_de(const std::filesystem::path& pasta,
                                                         const std::filesystem::path& relativo);

}  // namespace nuvra::servico
