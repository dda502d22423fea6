#include "plataforma/ambiente.h"

#include <windows.h>

#include "base/windows/texto_largo.h"

namespace nuvra::plataforma {

// A value that is not valid UTF-16 has no text to give, and counts as not set.
std::optional<std::string> variavel_ambiente(const char* nome) {
    auto largo = utf16_de_utf8(nome);
    if (!largo) return std::nullopt;
    SetLastError(ERROR_SUCCESS);
    DWORD tamanho = GetEnvironmentVariableW(largo->c_str(), nullptr, 0);
    if (tamanho == 0) {
        // Zero is also the answer for a variable set to the empty text.
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
    std::wstring valor(tamanho, L'\0');
    SetLastError(ERROR_SUCCESS);
    const DWORD escrito = GetEnvironmentVariableW(largo->c_str(), valor.data(), tamanho);
    // Unset or grown in between: read as the later state would be, not set.
    if (escrito >= tamanho || (escrito == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND))
        return std::nullopt;
    valor.resize(escrito);
    auto texto = utf8_de_utf16(valor);
    if (!texto) return std::nullopt;
    return std::move(*texto);
}

}  // namespace nuvra::plataforma
