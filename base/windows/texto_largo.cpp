#include "base/windows/texto_largo.h"

#include <windows.h>

#include <climits>

namespace nuvra {

namespace {

// The system's converters, strict with the ERR_INVALID_CHARS flags and replacing without them.
// A failure gives the Windows error code: only the strict forms make its text, since the error
// text itself comes through the replacing one.
std::expected<std::wstring, DWORD> largo(std::string_view texto, DWORD flags) {
    if (texto.empty()) return std::wstring();
    if (texto.size() > INT_MAX) return std::unexpected(DWORD{ERROR_ARITHMETIC_OVERFLOW});
    const int n = static_cast<int>(texto.size());
    const int largura = MultiByteToWideChar(CP_UTF8, flags, texto.data(), n, nullptr, 0);
    if (largura <= 0) return std::unexpected(GetLastError());
    std::wstring saida(static_cast<std::size_t>(largura), L'\0');
    if (MultiByteToWideChar(CP_UTF8, flags, texto.data(), n, saida.data(), largura) != largura)
        return std::unexpected(GetLastError());
    return saida;
}

std::expected<std::string, DWORD> estreito(std::wstring_view texto, DWORD flags) {
    if (texto.empty()) return std::string();
    if (texto.size() > INT_MAX) return std::unexpected(DWORD{ERROR_ARITHMETIC_OVERFLOW});
    const int n = static_cast<int>(texto.size());
    const int tamanho =
        WideCharToMultiByte(CP_UTF8, flags, texto.data(), n, nullptr, 0, nullptr, nullptr);
    if (tamanho <= 0) return std::unexpected(GetLastError());
    std::string saida(static_cast<std::size_t>(tamanho), '\0');
    if (WideCharToMultiByte(CP_UTF8, flags, texto.data(), n, saida.data(), tamanho, nullptr,
                            nullptr) != tamanho)
        return std::unexpected(GetLastError());
    return saida;
}

template <class T>
Resultado<T> com_texto_de_erro(std::expected<T, DWORD> r) {
    if (!r) return falha(texto_erro_sistema(static_cast<int>(r.error())));
    return std::move(*r);
}

}  // namespace

Resultado<std::wstring> utf16_de_utf8(std::string_view texto) {
    return com_texto_de_erro(largo(texto, MB_ERR_INVALID_CHARS));
}

Resultado<std::string> utf8_de_utf16(std::wstring_view texto) {
    return com_texto_de_erro(estreito(texto, WC_ERR_INVALID_CHARS));
}

std::wstring utf16_de_utf8_substituindo(std::string_view texto) {
    return largo(texto, 0).value_or(std::wstring());
}

std::string utf8_de_utf16_substituindo(std::wstring_view texto) {
    return estreito(texto, 0).value_or(std::string());
}

// Built from the wide form so no code page of the C library comes between.
Resultado<std::filesystem::path> caminho_de_utf8(std::string_view texto) {
    auto unidades = utf16_de_utf8(texto);
    if (!unidades) return falha(std::move(unidades.error()));
    return std::filesystem::path(std::move(*unidades));
}

Resultado<std::string> utf8_de_caminho(const std::filesystem::path& caminho) {
    return utf8_de_utf16(caminho.native());
}

}  // namespace nuvra
