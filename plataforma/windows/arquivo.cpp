#include "plataforma/arquivo.h"

#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace nuvra::plataforma {

Bytes::~Bytes() {
    if (dados_ != nullptr) VirtualFree(dados_, 0, MEM_RELEASE);
    dados_ = nullptr;
}

namespace {

// Reads are asked for in pieces a DWORD can count.
constexpr DWORD maior_leitura = 64u << 20;

struct Aberto {
    HANDLE h = INVALID_HANDLE_VALUE;
    std::size_t tamanho = 0;
    Aberto() = default;
    Aberto(const Aberto&) = delete;
    Aberto& operator=(const Aberto&) = delete;
    Aberto(Aberto&& outro) noexcept
        : h(std::exchange(outro.h, INVALID_HANDLE_VALUE)), tamanho(outro.tamanho) {}
    ~Aberto() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

// The checks come again on the open handle, which a swap of the path cannot
// change. Only a file on a disk passes: a pipe or a device at the path never
// blocks the read.
std::expected<Aberto, FalhaLeitura> abrir_regular(const std::filesystem::path& caminho,
                                                  std::uint64_t limite) {
    WIN32_FILE_ATTRIBUTE_DATA atributos{};
    if (!GetFileAttributesExW(caminho.c_str(), GetFileExInfoStandard, &atributos))
        return std::unexpected(FalhaLeitura::nao_encontrado);
    if (atributos.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return std::unexpected(FalhaLeitura::invalido);
    Aberto a;
    a.h = CreateFileW(caminho.c_str(), GENERIC_READ,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (a.h == INVALID_HANDLE_VALUE) return std::unexpected(FalhaLeitura::ilegivel);
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(a.h) != FILE_TYPE_DISK || !GetFileInformationByHandle(a.h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::unexpected(FalhaLeitura::invalido);
    const std::uint64_t tamanho =
        (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (tamanho > limite) return std::unexpected(FalhaLeitura::invalido);
    a.tamanho = static_cast<std::size_t>(tamanho);
    return a;
}

}  // namespace

std::expected<Bytes, FalhaLeitura> ler_arquivo_regular(
    const std::filesystem::path& caminho, std::uint64_t limite,
    const std::function<void(std::string_view)>& em_ordem) {
    auto aberto = abrir_regular(caminho, limite);
    if (!aberto) return std::unexpected(aberto.error());
    Bytes b;
    const std::size_t tamanho = aberto->tamanho;
    b.reservado_ = tamanho == 0 ? 1 : tamanho;
    // Fresh pages from the system come zeroed already, so nothing clears them
    // again.
    b.dados_ = static_cast<char*>(
        VirtualAlloc(nullptr, b.reservado_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (b.dados_ == nullptr) return std::unexpected(FalhaLeitura::ilegivel);
    // A file that shrinks meanwhile fails the read.
    std::size_t pos = 0;
    while (pos < tamanho) {
        DWORD lido = 0;
        const DWORD pedido =
            static_cast<DWORD>(std::min<std::size_t>(maior_leitura, tamanho - pos));
        if (!ReadFile(aberto->h, b.dados_ + pos, pedido, &lido, nullptr) || lido == 0)
            return std::unexpected(FalhaLeitura::ilegivel);
        if (em_ordem) em_ordem({b.dados_ + pos, lido});
        pos += lido;
    }
    b.tamanho_ = tamanho;
    return b;
}

std::expected<void, FalhaLeitura> ler_em_blocos(
    const std::filesystem::path& caminho, std::uint64_t limite,
    const std::function<void(std::string_view)>& bloco) {
    auto aberto = abrir_regular(caminho, limite);
    if (!aberto) return std::unexpected(aberto.error());
    std::vector<char> buffer(1u << 20);
    // Never more than the size checked: a file that grows meanwhile is cut there.
    std::size_t restante = aberto->tamanho;
    while (restante > 0) {
        DWORD lido = 0;
        const DWORD pedido = static_cast<DWORD>(std::min(buffer.size(), restante));
        if (!ReadFile(aberto->h, buffer.data(), pedido, &lido, nullptr) || lido == 0)
            return std::unexpected(FalhaLeitura::ilegivel);
        bloco({buffer.data(), lido});
        restante -= lido;
    }
    return {};
}

}  // namespace nuvra::plataforma
