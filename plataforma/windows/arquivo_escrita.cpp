// The three whole-file writers share one write loop; each differs only in how
// the file is opened and what happens after the last byte. Windows keeps no
// modes: a file's access comes from its folder, and the user's own temporary
// folder is private to that user already.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <system_error>
#include <utility>

#include "plataforma/arquivo.h"

namespace nuvra::plataforma {

struct ArquivoNovo::Estado {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Estado() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

namespace {

std::unexpected<std::string> erro_atual() {
    return falha(texto_erro_sistema(static_cast<int>(GetLastError())));
}

Resultado<void> escrever_tudo(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD escrito = 0;
        const DWORD pedido = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!WriteFile(h, bytes.data(), pedido, &escrito, nullptr)) return erro_atual();
        bytes.remove_prefix(escrito);
    }
    return {};
}

bool e_ligacao(const std::filesystem::path& caminho) {
    const DWORD atributos = GetFileAttributesW(caminho.c_str());
    return atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The name beside `caminho` that a write goes to first; unique within this
// process and across processes through the process id.
std::filesystem::path nome_temporario(const std::filesystem::path& caminho) {
    static std::atomic<unsigned> contador{0};
    auto nome = caminho;
    nome += L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++contador) +
            L".tmp";
    return nome;
}

}  // namespace

ArquivoNovo::ArquivoNovo(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}

Resultado<ArquivoNovo> ArquivoNovo::criar(const std::filesystem::path& caminho, unsigned) {
    if (e_ligacao(caminho)) return falha(texto_erro_sistema(ERROR_CANT_RESOLVE_FILENAME));
    HANDLE h = CreateFileW(caminho.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return erro_atual();
    return ArquivoNovo(std::unique_ptr<Estado>(new Estado{h}));
}

ArquivoNovo::ArquivoNovo(ArquivoNovo&& outro) noexcept = default;

ArquivoNovo::~ArquivoNovo() = default;

Resultado<void> ArquivoNovo::escrever(std::string_view bytes) {
    return escrever_tudo(estado_ ? estado_->h : INVALID_HANDLE_VALUE, bytes);
}

Resultado<void> ArquivoNovo::assentar() {
    if (!FlushFileBuffers(estado_ ? estado_->h : INVALID_HANDLE_VALUE)) return erro_atual();
    return {};
}

// The system has no call that starts writing a file back without waiting for it; the later
// flush does all the work.
void ArquivoNovo::comecar_a_assentar() {}

Resultado<void> ArquivoNovo::fechar() {
    if (!estado_ || estado_->h == INVALID_HANDLE_VALUE) return {};
    if (!CloseHandle(std::exchange(estado_->h, INVALID_HANDLE_VALUE))) return erro_atual();
    return {};
}

Resultado<void> substituir_arquivo(const std::filesystem::path& caminho,
                                   std::string_view conteudo) {
    std::error_code ec;
    if (caminho.has_parent_path()) std::filesystem::create_directories(caminho.parent_path(), ec);
    const auto temporario = nome_temporario(caminho);
    HANDLE h = CreateFileW(temporario.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return erro_atual();
    auto escrito = escrever_tudo(h, conteudo);
    if (escrito && !FlushFileBuffers(h)) escrito = erro_atual();
    if (!CloseHandle(h) && escrito) escrito = erro_atual();
    if (escrito && !MoveFileExW(temporario.c_str(), caminho.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        escrito = erro_atual();
    if (!escrito) DeleteFileW(temporario.c_str());
    return escrito;
}

Resultado<void> acrescentar_arquivo(const std::filesystem::path& caminho, std::string_view bytes) {
    HANDLE h = CreateFileW(caminho.c_str(), FILE_APPEND_DATA,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return erro_atual();
    auto escrito = escrever_tudo(h, bytes);
    if (!CloseHandle(h) && escrito) escrito = erro_atual();
    return escrito;
}

Resultado<void> gravar_arquivo_privado(const std::filesystem::path& caminho,
                                       std::string_view bytes) {
    if (!DeleteFileW(caminho.c_str())) {
        const DWORD erro = GetLastError();
        if (erro != ERROR_FILE_NOT_FOUND && erro != ERROR_PATH_NOT_FOUND)
            return falha(texto_erro_sistema(static_cast<int>(erro)));
    }
    // CREATE_NEW never reuses what someone put there in between, a link included.
    HANDLE h = CreateFileW(caminho.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return erro_atual();
    auto escrito = escrever_tudo(h, bytes);
    if (!CloseHandle(h) && escrito) escrito = erro_atual();
    if (!escrito) DeleteFileW(caminho.c_str());
    return escrito;
}

// Windows has no exchange of two names in one step: `b` steps aside, `a` takes
// its name, and the old `b` takes `a`'s. A failure in the middle puts `b` back,
// so both names still hold complete folders; only a crash between the steps
// leaves `b` under its side name.
Resultado<void> trocar_pastas(const std::filesystem::path& a, const std::filesystem::path& b) {
    const auto lado = nome_temporario(b);
    if (!MoveFileExW(b.c_str(), lado.c_str(), 0)) return erro_atual();
    if (!MoveFileExW(a.c_str(), b.c_str(), 0)) {
        auto erro = erro_atual();
        MoveFileExW(lado.c_str(), b.c_str(), 0);
        return erro;
    }
    if (!MoveFileExW(lado.c_str(), a.c_str(), 0)) return erro_atual();
    return {};
}

}  // namespace nuvra::plataforma
