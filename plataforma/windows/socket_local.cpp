// The Windows form: a named pipe, one instance at a time, made with the service's access list.
#include "plataforma/socket_local.h"

#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <utility>

#include "plataforma/windows/prazo.h"

namespace nuvra::plataforma {

namespace {

// Full access for the local system and the Administrators, read and write for every signed-in
// user.
constexpr wchar_t sddl_pipe[] = L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;GRGW;;;AU)";
constexpr DWORD tamanho_buffer = 65'536;

std::unexpected<std::string> erro_atual() {
    return falha(texto_erro_sistema(static_cast<int>(GetLastError())));
}

void fechar_handle(HANDLE& h) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
}

// Runs one blocking call on the pipe, cancelled when the moment passes. False with the error in
// GetLastError; a cancelled call reports ERROR_TIMEOUT.
template <typename F>
bool com_prazo(const std::optional<std::chrono::steady_clock::time_point>& prazo, F&& chamada) {
    if (!prazo) return chamada();
    if (std::chrono::steady_clock::now() >= *prazo) {
        SetLastError(ERROR_TIMEOUT);
        return false;
    }
    bool ok = false, venceu = false;
    DWORD erro = 0;
    {
        GuardaPrazo guarda(*prazo);
        ok = chamada();
        erro = GetLastError();
        venceu = guarda.venceu();
    }
    // Set after the guard has gone, whose own calls may change it.
    SetLastError(!ok && erro == ERROR_OPERATION_ABORTED && venceu ? ERROR_TIMEOUT : erro);
    return ok;
}

}  // namespace

struct ConexaoLocal::Estado {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    bool servidor = false;
    ~Estado() { fechar_handle(pipe); }
};

struct EscutaLocal::Estado {
    HANDLE pipe = INVALID_HANDLE_VALUE;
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
    if (!com_prazo(prazo_,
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
        if (!com_prazo(prazo_, [&] {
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
    return p;
}

void ConexaoLocal::concluir() {
    if (!estado_ || !estado_->servidor) return;
    // Returns once the client has read the reply; bounded like the reply itself.
    (void)com_prazo(prazo_, [&] { return FlushFileBuffers(estado_->pipe) != 0; });
    DisconnectNamedPipe(estado_->pipe);
    estado_.reset();
}

void ConexaoLocal::fechar() {
    concluir();
    estado_.reset();
}

Resultado<ConexaoLocal> conectar_local(const std::filesystem::path& caminho) {
    // Identification only: whoever holds the name may learn who connects, never act as them.
    HANDLE h = CreateFileW(caminho.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (h == INVALID_HANDLE_VALUE) return erro_atual();
    auto estado = std::make_unique<ConexaoLocal::Estado>();
    estado->pipe = h;
    return ConexaoLocal(std::move(estado));
}

Resultado<EscutaLocal> EscutaLocal::abrir(const std::filesystem::path& caminho) {
    PSECURITY_DESCRIPTOR descritor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl_pipe, SDDL_REVISION_1,
                                                              &descritor, nullptr))
        return falha(std::string(falha_descritor));
    SECURITY_ATTRIBUTES atributos{sizeof atributos, descritor, FALSE};
    HANDLE h = CreateNamedPipeW(
        caminho.c_str(), PIPE_ACCESS_DUPLEX,
        PIPE_REJECT_REMOTE_CLIENTS | PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
        PIPE_UNLIMITED_INSTANCES, tamanho_buffer, tamanho_buffer, 0, &atributos);
    const DWORD erro = GetLastError();
    LocalFree(descritor);
    if (h == INVALID_HANDLE_VALUE) return falha(texto_erro_sistema(static_cast<int>(erro)));
    auto estado = std::make_unique<Estado>();
    estado->pipe = h;
    return EscutaLocal(std::move(estado));
}

EscutaLocal::EscutaLocal(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}
EscutaLocal::EscutaLocal(EscutaLocal&& outra) noexcept = default;
EscutaLocal::~EscutaLocal() = default;

Resultado<ConexaoLocal> EscutaLocal::aceitar() {
    if (!estado_ || estado_->pipe == INVALID_HANDLE_VALUE)
        return falha(texto_erro_sistema(ERROR_INVALID_HANDLE));
    // A client that came between the create and this call is connected already.
    if (!ConnectNamedPipe(estado_->pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
        auto erro = erro_atual();
        fechar_handle(estado_->pipe);
        return erro;
    }
    // The instance is the connection now; the next one is made by the next abrir.
    auto conexao = std::make_unique<ConexaoLocal::Estado>();
    conexao->pipe = std::exchange(estado_->pipe, INVALID_HANDLE_VALUE);
    conexao->servidor = true;
    return ConexaoLocal(std::move(conexao));
}

// The only instance is taken: a newcomer finds it busy and retries.
void EscutaLocal::recusar_novas() {}

std::optional<ConexaoLocal> EscutaLocal::aceitar_pendente() {
    return std::nullopt;
}

// The instance went with the connection; the next one is made by a new abrir once it is closed.
bool EscutaLocal::admitir_novas() {
    return false;
}

}  // namespace nuvra::plataforma
