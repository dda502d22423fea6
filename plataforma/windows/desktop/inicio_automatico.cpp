// The Run value of the current user, written by the registry tool `reg`.
#include "plataforma/inicio_automatico.h"

#include <windows.h>

#include <string>

#include "base/windows/texto_largo.h"
#include "plataforma/windows/linha_comando.h"

namespace nuvra::plataforma {

void registrar_inicio_automatico(std::string_view nome, std::string_view exe,
                                 std::string_view argumento) {
    // The value holds displayable text: what is not valid UTF-8 becomes U+FFFD.
    const std::wstring dados =
        L"\"" + utf16_de_utf8_substituindo(exe) + L"\" " + utf16_de_utf8_substituindo(argumento);
    const std::wstring partes[] = {
        L"add", L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
        L"/v",  utf16_de_utf8_substituindo(nome),
        L"/t",  L"REG_SZ",
        L"/d",  dados,
        L"/f"};
    std::wstring linha = L"reg";
    for (const auto& parte : partes) {
        linha += L' ';
        linha += argumento_citado(parte);
    }
    STARTUPINFOW inicio{};
    inicio.cb = sizeof inicio;
    PROCESS_INFORMATION processo{};
    // No console window; the standard handles are inherited. Every failure is
    // ignored.
    if (!CreateProcessW(nullptr, linha.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &inicio, &processo))
        return;
    WaitForSingleObject(processo.hProcess, INFINITE);
    CloseHandle(processo.hThread);
    CloseHandle(processo.hProcess);
}

}  // namespace nuvra::plataforma
