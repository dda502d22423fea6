// The Windows form: the thread impersonates the pipe's client for the call.
#include "plataforma/arquivo_cliente.h"

#include <windows.h>

#include <cstdlib>
#include <string>

#include "plataforma/windows/identidade_cliente.h"

namespace nuvra::plataforma {

namespace {

// Back to the service's own token. Going on as someone else is worse than stopping.
struct Volta {
    Volta() = default;
    Volta(const Volta&) = delete;
    Volta& operator=(const Volta&) = delete;
    ~Volta() {
        if (!RevertToSelf()) std::abort();
    }
};

bool letra(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

bool separador(wchar_t c) {
    return c == L'\\' || c == L'/';
}

}  // namespace

bool com_direitos_do_cliente(const Peer& cliente, const std::function<void()>& acao) {
    if (!cliente.identidade || cliente.identidade->token == nullptr) return false;
    if (!ImpersonateLoggedOnUser(cliente.identidade->token)) return false;
    Volta volta;
    acao();
    return true;
}

// "C:\..." alone. A UNC share (\\server\share, //server/share) would have the system reach
// out over the network as the machine, and the device forms (\\.\, \\?\, \??\) reach what is
// no file on a disk.
bool caminho_local_aceito(const std::filesystem::path& caminho) {
    const std::wstring& t = caminho.native();
    return t.size() >= 3 && letra(t[0]) && t[1] == L':' && separador(t[2]);
}

}  // namespace nuvra::plataforma
