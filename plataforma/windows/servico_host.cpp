// The Windows form: the service control manager's dispatcher, control handler and status reports.
#include "plataforma/servico_host.h"

#include <windows.h>

#include <string>
#include <utility>

namespace nuvra::plataforma {

namespace {

constexpr wchar_t nome_do_servico[] = L"NuvraDorviServico";

// The dispatcher's callbacks take no closure: what they need lives here, set once before the
// dispatcher starts and read only on its threads.
const std::function<void()>* servir_atual = nullptr;
std::function<void()> ao_parar_atual;
SERVICE_STATUS_HANDLE status_handle = nullptr;

void relatar(DWORD estado, DWORD controles) {
    SERVICE_STATUS s{};
    s.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    s.dwCurrentState = estado;
    s.dwControlsAccepted = controles;
    s.dwWin32ExitCode = NO_ERROR;
    s.dwServiceSpecificExitCode = 0;
    s.dwCheckPoint = 0;
    s.dwWaitHint = 5'000;
    // A failed report is ignored.
    SetServiceStatus(status_handle, &s);
}

DWORD WINAPI tratar_controle(DWORD controle, DWORD, void*, void*) {
    switch (controle) {
        case SERVICE_CONTROL_STOP:
        case SERVICE_CONTROL_SHUTDOWN:
            ao_parar_atual();
            return NO_ERROR;
        case SERVICE_CONTROL_INTERROGATE:
            return NO_ERROR;
        default:
            return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void WINAPI servico_principal(DWORD, wchar_t**) {
    status_handle = RegisterServiceCtrlHandlerExW(nome_do_servico, tratar_controle, nullptr);
    if (status_handle == nullptr) return;
    // No start-pending state: the service serves from here on; a stop is acted on once the
    // request being served, if any, has been answered.
    relatar(SERVICE_RUNNING, SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN);
    (*servir_atual)();
    relatar(SERVICE_STOPPED, 0);
}

}  // namespace

// Windows has no creation mask: what the service creates inherits its folder's access list.
void fixar_mascara_de_criacao() {}

// The system's own digests (BCrypt) read no configuration file.
void dispensar_configuracao_da_cripto() {}

// No signal comes with a write the system refuses.
void recusar_escrita_alem_do_limite() {}

Resultado<void> hospedar_servico(const std::function<void()>& servir,
                                 std::function<void()> ao_parar) {
    servir_atual = &servir;
    ao_parar_atual = std::move(ao_parar);
    std::wstring nome = nome_do_servico;
    const SERVICE_TABLE_ENTRYW tabela[] = {{nome.data(), servico_principal}, {nullptr, nullptr}};
    if (!StartServiceCtrlDispatcherW(tabela)) {
        const auto erro = static_cast<int>(GetLastError());
        return falha(
            "o gerente de serviços não iniciou este processo (StartServiceCtrlDispatcherW: " +
            texto_erro_sistema(erro) + "); use --console para rodar em primeiro plano");
    }
    return {};
}

}  // namespace nuvra::plataforma
