// The Run value of the current user, written by the registry tool `reg`.
#include "plataforma/inicio_automatico.h"

#include <windows.h>

#include <string>

#include "plataforma/windows/linha_comando.h"

namespace nuvra::plataforma {

namespace {

// Invalid UTF-8 becomes U+FFFD: the value holds displayable text.
std::wstring exibivel(std::string_view texto) {
    if (texto.empty()) return {};
    const int n = static_cast<int>(texto.size());
    const int largura = MultiByteToWideChar(CP_UTF8, 0, texto.data(), n, nullptr, 0);
    std::wstring largo(static_cast<std::size_t>(largura > 0 ? largura : 0), L'\0');
    if (largura > 0) MultiByteToWideChar(CP_UTF8, 0, texto.data(), n, largo.data(), largura);
    return largo;
}

}  // namespace

void registrar_inicio_automatico(std::string_view nome, std::string_view exe,
                                 std::string_view argumento) {
    const std::wstring dados = L"\"" + exibivel(exe) + L"\" " + exibivel(argumento);
    const std::wstring partes[] = {
        L"add", L"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
        L"/v",  exibivel(nome),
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
