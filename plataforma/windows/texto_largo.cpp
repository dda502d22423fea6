#include "plataforma/windows/texto_largo.h"

#include <windows.h>

#include <climits>

namespace nuvra::plataforma {

Resultado<std::wstring> utf16_de_utf8(std::string_view texto) {
    if (texto.empty()) return std::wstring();
    if (texto.size() > INT_MAX) return falha(texto_erro_sistema(ERROR_ARITHMETIC_OVERFLOW));
    const int n = static_cast<int>(texto.size());
    const int largura =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, texto.data(), n, nullptr, 0);
    if (largura <= 0) return falha(texto_erro_sistema(static_cast<int>(GetLastError())));
    std::wstring largo(static_cast<std::size_t>(largura), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, texto.data(), n, largo.data(),
                            largura) != largura)
        return falha(texto_erro_sistema(static_cast<int>(GetLastError())));
    return largo;
}

Resultado<std::string> utf8_de_utf16(std::wstring_view texto) {
    if (texto.empty()) return std::string();
    if (texto.size() > INT_MAX) return falha(texto_erro_sistema(ERROR_ARITHMETIC_OVERFLOW));
    const int n = static_cast<int>(texto.size());
    const int tamanho = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, texto.data(), n, nullptr,
                                            0, nullptr, nullptr);
    if (tamanho <= 0) return falha(texto_erro_sistema(static_cast<int>(GetLastError())));
    std::string estreito(static_cast<std::size_t>(tamanho), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, texto.data(), n, estreito.data(),
                            tamanho, nullptr, nullptr) != tamanho)
        return falha(texto_erro_sistema(static_cast<int>(GetLastError())));
    return estreito;
}

// Built from the wide form so no code page of the C library comes between.
Resultado<std::filesystem::path> caminho_de_utf8(std::string_view texto) {
    auto largo = utf16_de_utf8(texto);
    if (!largo) return falha(std::move(largo.error()));
    return std::filesystem::path(std::move(*largo));
}

Resultado<std::string> utf8_de_caminho(const std::filesystem::path& caminho) {
    return utf8_de_utf16(caminho.native());
}

}  // namespace nuvra::plataforma
