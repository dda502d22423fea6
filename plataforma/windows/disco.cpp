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

// The system has no call for a whole volume short of administrator rights: each file in turn.
Resultado<void> assentar_pasta_inteira(const std::filesystem::path& pasta) {
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(pasta, ec), fim;
    if (ec) return falha(texto_erro_sistema(ec));
    for (; it != fim; it.increment(ec)) {
        if (ec) return falha(texto_erro_sistema(ec));
        if (!it->is_regular_file(ec)) continue;
        if (auto r = assentar(it->path(), 0); !r) return r;
    }
    if (ec) return falha(texto_erro_sistema(ec));
    return assentar_entradas(pasta);
}

Resultado<void> assentar_entradas(const std::filesystem::path& pasta) {
    return assentar(pasta, FILE_FLAG_BACKUP_SEMANTICS);
}

}  // namespace nuvra::plataforma
