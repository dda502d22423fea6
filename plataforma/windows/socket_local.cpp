// The Windows form: a named pipe, one instance at a time, made with the service's access list.
#include "plataforma/socket_local.h"

#include <windows.h>

#include <sddl.h>

#include <wtsapi32.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plataforma/ambiente.h"

#include "plataforma/windows/identidade_cliente.h"
#include "plataforma/windows/prazo.h"
#include "plataforma/windows/seguranca_pipe.h"

namespace nuvra::plataforma {

namespace {

constexpr DWORD tamanho_buffer = 65'536;

std::unexpected<std::string> erro_atual() {
    return falha(texto_erro_sistema(static_cast<int>(GetLastError())));
}

void fechar_handle(HANDLE& h) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
}

}  // namespace

struct ConexaoLocal::Estado {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    bool servidor = false;
    bool concluida = false;
    // Bounds this connection's calls once it has a deadline; made by the first bounded call.
    std::unique_ptr<VigiaPrazo> vigia;
    ~Estado() { fechar_handle(pipe); }
};

namespace {

// Runs one blocking call on the pipe, cancelled when the moment passes. False with the error in
// GetLastError; a cancelled call reports ERROR_TIMEOUT.
template <typename F>
bool com_prazo(ConexaoLocal::Estado& estado,
               const std::optional<std::chrono::steady_clock::time_point>& prazo, F&& chamada) {
    if (!prazo) return chamada();
    if (std::chrono::steady_clock::now() >= *prazo) {
        SetLastError(ERROR_TIMEOUT);
        return false;
    }
    if (!estado.vigia || !estado.vigia->do_chamador())
        estado.vigia = std::make_unique<VigiaPrazo>();
    estado.vigia->armar(*prazo);
    const bool ok = chamada();
    const DWORD erro = GetLastError();
    const bool venceu = estado.vigia->desarmar();
    // Set after the watch is disarmed, whose own calls may change it.
    SetLastError(!ok && erro == ERROR_OPERATION_ABORTED && venceu ? ERROR_TIMEOUT : erro);
    return ok;
}

}  // namespace

struct EscutaLocal::Estado {
    std::filesystem::path nome;
    // The instance that waits for the next client; invalid while none does.
    HANDLE pipe = INVALID_HANDLE_VALUE;
    // An instance was handed to a connection that may still hold it, keeping the name ours.
    bool nome_retido = false;
    ~Estado() { fechar_handle(pipe); }
};

std::filesystem::path caminho_socket_padrao() {
    return L"\\\\.\\pipe\\nuvra-dorvi-servico";
}

ConexaoLocal::ConexaoLocal() = default;

ConexaoLocal::ConexaoLocal(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}

ConexaoLocal::ConexaoLocal(ConexaoLocal&& outra) noexcept
    : estado_(std::move(outra.estado_)), prazo_(outra.prazo_) {}

ConexaoLocal& ConexaoLocal::operator=(ConexaoLocal&& outra) noexcept {
    if (this != &outra) {
        concluir();
        estado_ = std::move(outra.estado_);
        prazo_ = outra.prazo_;
    }
    return *this;
}

ConexaoLocal::~ConexaoLocal() {
    concluir();
}

Resultado<std::size_t> ConexaoLocal::ler(char* destino, std::size_t n) {
    if (!estado_) return falha(texto_erro_sistema(ERROR_INVALID_HANDLE));
    const DWORD pedir = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
    DWORD lidos = 0;
    if (!com_prazo(*estado_, prazo_,
                   [&] { return ReadFile(estado_->pipe, destino, pedir, &lidos, nullptr) != 0; })) {
        const DWORD erro = GetLastError();
        // The other end has closed: the end of the stream.
        if (erro == ERROR_BROKEN_PIPE || erro == ERROR_PIPE_NOT_CONNECTED) return 0;
        return falha(texto_erro_sistema(static_cast<int>(erro)));
    }
    return lidos;
}

Resultado<void> ConexaoLocal::escrever(std::string_view bytes) {
    if (!estado_) return falha(texto_erro_sistema(ERROR_INVALID_HANDLE));
    while (!bytes.empty()) {
        const DWORD pedir = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD escritos = 0;
        if (!com_prazo(*estado_, prazo_, [&] {
                return WriteFile(estado_->pipe, bytes.data(), pedir, &escritos, nullptr) != 0;
            }))
            return erro_atual();
        bytes.remove_prefix(escritos);
    }
    return {};
}

// A pipe has no half-close: the server reads up to the line feed instead.
void ConexaoLocal::encerrar_envio() {}

Peer ConexaoLocal::peer() const {
    Peer p;
    ULONG pid = 0;
    if (!estado_ || !estado_->servidor || !GetNamedPipeClientProcessId(estado_->pipe, &pid))
        return p;
    p.pid = pid;
    // The client's Windows session stands where the Linux form has the user's id.
    DWORD sessao = 0;
    if (ProcessIdToSessionId(pid, &sessao)) p.uid = sessao;
    // The client's token, kept for opening its files as it; taken on this thread and let go at
    // once. Unable to go back to the service's own identity, the process stops rather than
    // serve as someone else.
    if (ImpersonateNamedPipeClient(estado_->pipe)) {
        auto identidade = std::make_shared<IdentidadeCliente>();
        HANDLE token = nullptr;
        if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY | TOKEN_IMPERSONATE, TRUE, &token))
            identidade->token = token;
        if (!RevertToSelf()) std::abort();
        if (identidade->token != nullptr) p.identidade = std::move(identidade);
    }
    return p;
}

void ConexaoLocal::concluir() {
    if (!estado_ || !estado_->servidor || estado_->concluida) return;
    // Returns once the client has read the reply; bounded like the reply itself.
    (void)com_prazo(*estado_, prazo_, [&] { return FlushFileBuffers(estado_->pipe) != 0; });
    DisconnectNamedPipe(estado_->pipe);
    // The instance itself stays until the connection goes: while it exists nobody else can
    // make the first instance of the name, and the server makes its next one before that.
    estado_->concluida = true;
}

void ConexaoLocal::fechar() {
    concluir();
    estado_.reset();
}

Resultado<ConexaoLocal> conectar_local(const std::filesystem::path& caminho) {
    HANDLE h = CreateFileW(caminho.c_str(), acesso_cliente_pipe,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, qualidade_cliente_pipe, nullptr);
    if (h == INVALID_HANDLE_VALUE) return erro_atual();
    auto estado = std::make_unique<ConexaoLocal::Estado>();
    estado->pipe = h;
    return ConexaoLocal(std::move(estado));
}

namespace {

// One instance of the service's pipe; the first one of the name only when `primeira`.
Resultado<HANDLE> criar_instancia(const std::filesystem::path& caminho, bool primeira) {
    PSECURITY_DESCRIPTOR descritor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl_pipe, SDDL_REVISION_1,
                                                              &descritor, nullptr))
        return falha(std::string(falha_descritor));
    SECURITY_ATTRIBUTES atributos{sizeof atributos, descritor, FALSE};
    HANDLE h = CreateNamedPipeW(
        caminho.c_str(), PIPE_ACCESS_DUPLEX | (primeira ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
        PIPE_REJECT_REMOTE_CLIENTS | PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
        PIPE_UNLIMITED_INSTANCES, tamanho_buffer, tamanho_buffer, 0, &atributos);
    const DWORD erro = GetLastError();
    LocalFree(descritor);
    if (h == INVALID_HANDLE_VALUE) return falha(texto_erro_sistema(static_cast<int>(erro)));
    return h;
}

}  // namespace

namespace {

// The process's account is the system's: from its token when this user may look at it, else
// from the session service's list of processes, which names every process's account.
bool processo_do_sistema(DWORD pid) {
    if (HANDLE processo = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {
        HANDLE token = nullptr;
        const bool aberto = OpenProcessToken(processo, TOKEN_QUERY, &token) != 0;
        CloseHandle(processo);
        if (aberto) {
            DWORD tamanho = 0;
            GetTokenInformation(token, TokenUser, nullptr, 0, &tamanho);
            std::vector<unsigned char> dados(tamanho);
            const bool lido = tamanho != 0 && GetTokenInformation(token, TokenUser, dados.data(),
                                                                  tamanho, &tamanho);
            CloseHandle(token);
            if (lido)
                return IsWellKnownSid(reinterpret_cast<TOKEN_USER*>(dados.data())->User.Sid,
                                      WinLocalSystemSid) != 0;
        }
    }
    WTS_PROCESS_INFOW* lista = nullptr;
    DWORD quantos = 0;
    if (!WTSEnumerateProcessesW(WTS_CURRENT_SERVER_HANDLE, 0, 1, &lista, &quantos)) return false;
    bool sistema = false;
    for (DWORD i = 0; i < quantos; ++i) {
        if (lista[i].ProcessId == pid)
            sistema = lista[i].pUserSid != nullptr &&
                      IsWellKnownSid(lista[i].pUserSid, WinLocalSystemSid) != 0;
    }
    WTSFreeMemory(lista);
    return sistema;
}

#ifdef NUVRA_GANCHOS_TESTE
// Test builds only: the stand-in service a test started runs as the tester, so the test names
// its process instead.
bool processo_do_teste(DWORD pid) {
    const auto valor = variavel_ambiente("NUVRA_TESTE_SERVICO_PID");
    return valor && *valor == std::to_string(pid);
}
#else
bool processo_do_teste(DWORD) {
    return false;
}
#endif

}  // namespace

bool servido_pelo_sistema(const ConexaoLocal& conexao) {
    const auto* estado = conexao.estado_.get();
    ULONG pid = 0;
    if (estado == nullptr || estado->servidor || !GetNamedPipeServerProcessId(estado->pipe, &pid) ||
        pid == 0)
        return false;
    return processo_do_teste(pid) || processo_do_sistema(pid);
}

Resultado<EscutaLocal> EscutaLocal::abrir(const std::filesystem::path& caminho) {
    // Whoever holds the name first answers every client: a name someone else already serves
    // is refused rather than shared.
    auto h = criar_instancia(caminho, true);
    if (!h) return std::unexpected(std::move(h.error()));
    auto estado = std::make_unique<Estado>();
    estado->nome = caminho;
    estado->pipe = *h;
    return EscutaLocal(std::move(estado));
}

EscutaLocal::EscutaLocal(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}
EscutaLocal::EscutaLocal(EscutaLocal&& outra) noexcept = default;
EscutaLocal::~EscutaLocal() = default;

Resultado<ConexaoLocal> EscutaLocal::aceitar() {
    if (!estado_ || estado_->pipe == INVALID_HANDLE_VALUE)
        return falha(texto_erro_sistema(ERROR_INVALID_HANDLE));
    for (;;) {
        // A client that came between the create and this call is connected already.
        if (ConnectNamedPipe(estado_->pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED)
            break;
        // One that came and went already: the instance is made ready again, never let go.
        if (GetLastError() == ERROR_NO_DATA && DisconnectNamedPipe(estado_->pipe)) continue;
        auto erro = erro_atual();
        fechar_handle(estado_->pipe);
        return erro;
    }
    // The instance is the connection now; the next one is made by admitir_novas while this one
    // still holds the name.
    auto conexao = std::make_unique<ConexaoLocal::Estado>();
    conexao->pipe = std::exchange(estado_->pipe, INVALID_HANDLE_VALUE);
    conexao->servidor = true;
    estado_->nome_retido = true;
    return ConexaoLocal(std::move(conexao));
}

// The only instance is taken: a newcomer finds it busy and retries.
void EscutaLocal::recusar_novas() {}

std::optional<ConexaoLocal> EscutaLocal::aceitar_pendente() {
    return std::nullopt;
}

// Called while the served instance still exists, so the name never has a moment without one.
// False when the next instance could not be made: a new abrir must claim the name again.
bool EscutaLocal::admitir_novas() {
    if (!estado_) return false;
    if (estado_->pipe != INVALID_HANDLE_VALUE) return true;
    auto h = criar_instancia(estado_->nome, !estado_->nome_retido);
    if (!h) return false;
    estado_->pipe = *h;
    return true;
}

}  // namespace nuvra::plataforma
