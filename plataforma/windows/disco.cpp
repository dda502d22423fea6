// The Windows form: FlushFileBuffers on each file, and on the folder for its entries.
#include "plataforma/disco.h"

#include <windows.h>

#include <system_error>

namespace nuvra::plataforma {

namespace {

Resultado<void> assentar(const std::filesystem::path& caminho, DWORD opcoes) {
    HANDLE h = CreateFileW(caminho.c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, opcoes, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return falha(texto_erro_sistema(static_cast<int>(GetLastError())));
    const bool ok = FlushFileBuffers(h) != 0;
    const auto erro = static_cast<int>(GetLastError());
    CloseHandle(h);
    if (!ok) return falha(texto_erro_sistema(erro));
    return {};
}

}  // namespace

Resultado<void> assentar_arquivo(const std::filesystem::path& arquivo) {
    return assentar(arquivo, FILE_FLAG_OPEN_REPARSE_POINT);
}

Resultado<void> assentar_entradas(const std::filesystem::path& pasta) {
    return assentar(pasta, FILE_FLAG_BACKUP_SEMANTICS);
}

}  // namespace nuvra::plataforma
