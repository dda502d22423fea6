#include "plataforma/windows/linha_comando.h"

#include "base/windows/texto_largo.h"

namespace nuvra::plataforma {

std::wstring argumento_citado(std::wstring_view argumento) {
    if (!argumento.empty() && argumento.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
        return std::wstring(argumento);
    std::wstring saida = L"\"";
    std::size_t barras = 0;
    for (const wchar_t c : argumento) {
        if (c == L'\\') {
            ++barras;
            continue;
        }
        // Backslashes count only before a quotation mark: there each stands doubled.
        saida.append(c == L'"' ? 2 * barras + 1 : barras, L'\\');
        barras = 0;
        saida.push_back(c);
    }
    // The closing quotation mark follows: trailing backslashes stand doubled before it.
    saida.append(2 * barras, L'\\');
    saida.push_back(L'"');
    return saida;
}

Resultado<std::wstring> linha_de_comando(const std::filesystem::path& programa,
                                         const std::vector<std::string>& argumentos) {
    std::wstring linha = L"\"" + programa.native() + L"\"";
    for (const auto& argumento : argumentos) {
        auto largo = utf16_de_utf8(argumento);
        if (!largo) return std::unexpected(largo.error());
        linha += L' ';
        linha += argumento_citado(*largo);
    }
    return linha;
}

}  // namespace nuvra::plataforma
