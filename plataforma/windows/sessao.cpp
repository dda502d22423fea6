// The Windows form: the user signed in to a Windows session, through the session's user token.
#include "plataforma/sessao.h"

#include <windows.h>

#include <userenv.h>
#include <wtsapi32.h>

#include "plataforma/windows/linha_comando.h"

namespace nuvra::plataforma {

bool usuario_na_sessao(std::uint32_t sessao) {
    HANDLE token = nullptr;
    if (!WTSQueryUserToken(sessao, &token)) return false;
    CloseHandle(token);
    return true;
}

Resultado<void> iniciar_na_sessao(std::uint32_t sessao, const std::filesystem::path& programa,
                                  const std::vector<std::string>& argumentos) {
    auto linha = linha_de_comando(programa, argumentos);
    if (!linha) return std::unexpected(linha.error());
    HANDLE token = nullptr;
    if (!WTSQueryUserToken(sessao, &token))
        return falha(texto_erro_sistema(static_cast<int>(GetLastError())));
    // The user's own environment (profile folders, temporary folder), never the service's.
    void* ambiente = nullptr;
    if (!CreateEnvironmentBlock(&ambiente, token, FALSE)) {
        const auto erro = static_cast<int>(GetLastError());
        CloseHandle(token);
        return falha(texto_erro_sistema(erro));
    }
    wchar_t area[] = L"winsta0\\default";
    STARTUPINFOW inicio{};
    inicio.cb = sizeof inicio;
    inicio.lpDesktop = area;
    PROCESS_INFORMATION novo{};
    const bool ok =
        CreateProcessAsUserW(token, nullptr, linha->data(), nullptr, nullptr, FALSE,
                             CREATE_UNICODE_ENVIRONMENT, ambiente, nullptr, &inicio, &novo) != 0;
    const auto erro = static_cast<int>(GetLastError());
    DestroyEnvironmentBlock(ambiente);
    CloseHandle(token);
    if (!ok) return falha(texto_erro_sistema(erro));
    CloseHandle(novo.hThread);
    CloseHandle(novo.hProcess);
    return {};
}

}  // namespace nuvra::plataforma
