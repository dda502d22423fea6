#include <windows.h>

#include <string>
#include <system_error>

#include "comum/resultado.h"

namespace nuvra {
namespace {

// The system's message for a Windows error code, in UTF-8 without its closing line break.
// Converted here rather than through the strict converter, whose own failures come back here.
std::string mensagem(DWORD codigo) {
    wchar_t* texto = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, codigo, 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
    std::wstring largo = n > 0 ? std::wstring(texto, n) : std::wstring();
    LocalFree(texto);
    while (!largo.empty() &&
           (largo.back() == L'\n' || largo.back() == L'\r' || largo.back() == L' '))
        largo.pop_back();
    if (largo.empty()) return "Unknown error";
    const int largura = static_cast<int>(largo.size());
    const int tamanho =
        WideCharToMultiByte(CP_UTF8, 0, largo.data(), largura, nullptr, 0, nullptr, nullptr);
    if (tamanho <= 0) return "Unknown error";
    std::string estreito(static_cast<std::size_t>(tamanho), '\0');
    WideCharToMultiByte(CP_UTF8, 0, largo.data(), largura, estreito.data(), tamanho, nullptr,
                        nullptr);
    return estreito;
}

}  // namespace

// `codigo` is a Windows error code (GetLastError, WSAGetLastError).
std::string texto_erro_sistema(int codigo) {
    return mensagem(static_cast<DWORD>(codigo)) + " (os error " + std::to_string(codigo) + ")";
}

// The system category holds Windows error codes; the C library's errno values come in the
// generic category with its own messages.
std::string texto_erro_sistema(const std::error_code& ec) {
    if (ec.category() == std::system_category()) return texto_erro_sistema(ec.value());
    return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
}

}  // namespace nuvra
