// The Windows form: a named pipe, one client at a time, made with the service's access list;
// every operation on it is overlapped, so a bound or a stop can end its wait.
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

using Prazo = std::optional<std::chrono::steady_clock::time_point>;

// Starts one operation on an overlapped pipe handle and waits for it until `prazo` passes (no
// bound without one) or `interromper` is signalled; either cancels it. False with the error in
// GetLastError: ERROR_TIMEOUT past the moment, ERROR_OPERATION_ABORTED when interrupted.
template <typename F>
bool operar(HANDLE pipe, const Prazo& prazo, HANDLE interromper, DWORD& feitos, F&& iniciar) {
    OVERLAPPED ov{};
    ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (ov.hEvent == nullptr) return false;
    feitos = 0;
    if (!iniciar(&ov) && GetLastError() != ERROR_IO_PENDING) {
        const DWORD erro = GetLastError();
        CloseHandle(ov.hEvent);
        SetLastError(erro);
        return false;
    }
    const HANDLE eventos[] = {ov.hEvent, interromper};
    const DWORD quantos = interromper != nullptr ? 2 : 1;
    DWORD motivo = 0;
    for (;;) {
        DWORD espera = INFINITE;
        if (prazo) {
            const auto resta = std::chrono::ceil<std::chrono::milliseconds>(
                *prazo - std::chrono::steady_clock::now());
            espera = static_cast<DWORD>(std::clamp<long long>(resta.count(), 0, 86'400'000));
        }
        const DWORD r = WaitForMultipleObjects(quantos, eventos, FALSE, espera);
        if (r == WAIT_OBJECT_0) break;
        if (r == WAIT_TIMEOUT && prazo && std::chrono::steady_clock::now() < *prazo) continue;
        motivo = r == WAIT_TIMEOUT ? ERROR_TIMEOUT : ERROR_OPERATION_ABORTED;
        CancelIoEx(pipe, &ov);
        break;
    }
    // After a cancel this waits for the operation to end, done or aborted.
    const bool ok = GetOverlappedResult(pipe, &ov, &feitos, TRUE) != 0;
    const DWORD erro = GetLastError();
    CloseHandle(ov.hEvent);
    SetLastError(!ok && erro == ERROR_OPERATION_ABORTED && motivo != 0 ? motivo : erro);
    return ok;
}

// Up to `n` bytes; 0 at the end of the stream.
Resultado<std::size_t> ler_pipe(HANDLE pipe, char* destino, std::size_t n, const Prazo& prazo,
                                HANDLE interromper = nullptr) {
    const DWORD pedir = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
    DWORD lidos = 0;
    if (!operar(pipe, prazo, interromper, lidos,
                [&](OVERLAPPED* ov) { return ReadFile(pipe, destino, pedir, nullptr, ov) != 0; })) {
        const DWORD erro = GetLastError();
        // The other end has closed: the end of the stream.
        if (erro == ERROR_BROKEN_PIPE || erro == ERROR_PIPE_NOT_CONNECTED) return 0;
        return falha(texto_erro_sistema(static_cast<int>(erro)));
    }
    return lidos;
}

}  // namespace

struct ConexaoLocal::Estado {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    bool servidor = false;
    ~Estado() { fechar_handle(pipe); }
};

struct EscutaLocal::Estado {
    std::filesystem::path nome;
    // The instance that waits for the next client; invalid while none does.
    HANDLE pipe = INVALID_HANDLE_VALUE;
    // An instance was handed to a connection that may still hold it, keeping the name ours.
    bool nome_retido = false;
    ~Estado() { fechar_handle(pipe); }
};

struct Despertador::Estado {
    // Manual reset, never reset: once rung it stays rung.
    HANDLE evento = nullptr;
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
        estado_ = std::move(outra.estado_);
        prazo_ = outra.prazo_;
    }
    return *this;
}

ConexaoLocal::~ConexaoLocal() = default;

Resultado<std::size_t> ConexaoLocal::ler(char* destino, std::size_t n) {
    if (!estado_) return falha(texto_erro_sistema(ERROR_INVALID_HANDLE));
    return ler_pipe(estado_->pipe, destino, n, prazo_);
}

Resultado<void> ConexaoLocal::escrever(std::string_view bytes) {
    if (!estado_) return falha(texto_erro_sistema(ERROR_INVALID_HANDLE));
    while (!bytes.empty()) {
        const DWORD pedir = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD escritos = 0;
        if (!operar(estado_->pipe, prazo_, nullptr, escritos, [&](OVERLAPPED* ov) {
                return WriteFile(estado_->pipe, bytes.data(), pedir, nullptr, ov) != 0;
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
    // The client's token, kept for opening its files as it; taken on this thread and let go at
    // once. Unable to go back to the service's own identity, the process stops rather than
    // serve as someone else.
    if (!ImpersonateNamedPipeClient(estado_->pipe)) return p;
    auto identidade = std::make_shared<IdentidadeCliente>();
    HANDLE token = nullptr;
    if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY | TOKEN_IMPERSONATE, TRUE, &token))
        identidade->token = token;
    if (!RevertToSelf()) std::abort();
    if (identidade->token == nullptr) return p;
    // The client's Windows session stands where the Linux form has the user's id. It is read
    // from the client's own token: the process id may by now name another process, in another
    // session.
    DWORD sessao = 0, tamanho = 0;
    if (GetTokenInformation(identidade->token, TokenSessionId, &sessao, sizeof sessao, &tamanho))
        p.uid = sessao;
    p.identidade = std::move(identidade);
    return p;
}

// A served instance is closed without flushing or disconnecting it: the client still reads
// what was written, then the end of the stream, and the server never waits for it.
void ConexaoLocal::fechar() {
    estado_.reset();
}

Resultado<ConexaoLocal> conectar_local(const std::filesystem::path& caminho) {
    HANDLE h = CreateFileW(caminho.c_str(), acesso_cliente_pipe,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, qualidade_cliente_pipe | FILE_FLAG_OVERLAPPED, nullptr);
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
        caminho.c_str(),
        PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (primeira ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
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

Resultado<std::optional<PedidoLocal>> EscutaLocal::proximo_pedido(const Despertador& despertador,
                                                                  std::size_t limite,
                                                                  std::chrono::milliseconds prazo) {
    if (!estado_ || estado_->pipe == INVALID_HANDLE_VALUE)
        return falha(texto_erro_sistema(ERROR_INVALID_HANDLE));
    const HANDLE parada = despertador.estado().evento;
    for (;;) {
        if (WaitForSingleObject(parada, 0) == WAIT_OBJECT_0) return std::nullopt;
        DWORD nada = 0;
        if (operar(estado_->pipe, std::nullopt, parada, nada,
                   [&](OVERLAPPED* ov) { return ConnectNamedPipe(estado_->pipe, ov) != 0; }))
            break;
        const DWORD erro = GetLastError();
        // A client that came between the create and this call is connected already.
        if (erro == ERROR_PIPE_CONNECTED) break;
        if (erro == ERROR_OPERATION_ABORTED) return std::nullopt;
        // One that came and went already: the instance is made ready again, never let go.
        if (erro == ERROR_NO_DATA && DisconnectNamedPipe(estado_->pipe)) continue;
        fechar_handle(estado_->pipe);
        return falha(texto_erro_sistema(static_cast<int>(erro)));
    }
    // The instance is the connection now; the next one is made by admitir_novas while this one
    // still holds the name.
    auto conexao = std::make_unique<ConexaoLocal::Estado>();
    conexao->pipe = std::exchange(estado_->pipe, INVALID_HANDLE_VALUE);
    conexao->servidor = true;
    estado_->nome_retido = true;
    const HANDLE pipe = conexao->pipe;
    PedidoLocal pedido{ConexaoLocal(std::move(conexao)), std::string()};
    // One client at a time: its line is read here, within the bound, and a stop cuts it short.
    const Prazo ate = std::chrono::steady_clock::now() + prazo;
    char bloco[8'192];
    for (;;) {
        auto lidos = ler_pipe(pipe, bloco, std::min(sizeof bloco, limite - pedido.linha->size()),
                              ate, parada);
        if (!lidos) {
            if (WaitForSingleObject(parada, 0) == WAIT_OBJECT_0) return std::nullopt;
            pedido.linha = std::unexpected(std::move(lidos.error()));
            break;
        }
        if (*lidos == 0 || juntar_linha(*pedido.linha, std::string_view(bloco, *lidos), limite))
            break;
    }
    return pedido;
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

Despertador::Despertador() : estado_(std::make_unique<Estado>()) {
    estado_->evento = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

Despertador::~Despertador() {
    if (estado_->evento != nullptr) CloseHandle(estado_->evento);
}

void Despertador::despertar() {
    SetEvent(estado_->evento);
}

}  // namespace nuvra::plataforma
