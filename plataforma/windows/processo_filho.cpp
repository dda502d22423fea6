#include "plataforma/processo_filho.h"

#include <windows.h>

#include "plataforma/windows/linha_comando.h"

namespace nuvra::plataforma {

void esperar_fim_do_processo(std::int64_t pid, std::chrono::milliseconds limite) {
    if (pid <= 0 || pid > MAXDWORD) return;
    HANDLE processo = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    // Already ended, or never there: nothing to wait for.
    if (processo == nullptr) return;
    WaitForSingleObject(processo, static_cast<DWORD>(limite.count()));
    CloseHandle(processo);
}

void rodar_e_esperar(const std::filesystem::path& programa,
                     const std::vector<std::string>& argumentos) {
    auto linha = linha_de_comando(programa, argumentos);
    if (!linha) return;
    STARTUPINFOW inicio{};
    inicio.cb = sizeof inicio;
    PROCESS_INFORMATION filho{};
    if (!CreateProcessW(nullptr, linha->data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &inicio, &filho))
        return;
    CloseHandle(filho.hThread);
    WaitForSingleObject(filho.hProcess, INFINITE);
    CloseHandle(filho.hProcess);
}

}  // namespace nuvra::plataforma
