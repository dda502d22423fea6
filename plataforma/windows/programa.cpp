#include "plataforma/programa.h"

#include <windows.h>

#include <string>

namespace nuvra::plataforma {

Resultado<void> iniciar_programa(const std::filesystem::path& programa,
                                 const std::filesystem::path& pasta) {
    // A path holds no quotation mark, so quoting it whole is enough for the program to read
    // back exactly its own path as argument 0.
    std::wstring linha = L"\"" + programa.native() + L"\"";
    STARTUPINFOW inicio{};
    inicio.cb = sizeof inicio;
    PROCESS_INFORMATION processo{};
    if (!CreateProcessW(programa.c_str(), linha.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        pasta.c_str(), &inicio, &processo))
        return falha(texto_erro_sistema(static_cast<int>(GetLastError())));
    // Not waited for: the program runs on by itself.
    CloseHandle(processo.hThread);
    CloseHandle(processo.hProcess);
    return {};
}

}  // namespace nuvra::plataforma
