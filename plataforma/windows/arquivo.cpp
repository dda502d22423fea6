#include "plataforma/arquivo.h"

#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/windows/texto_largo.h"
#include "plataforma/windows/remocao.h"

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

Remocao como_remover(DWORD atributos) {
    const bool pasta = (atributos & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (atributos & FILE_ATTRIBUTE_REPARSE_POINT)
        return pasta ? Remocao::ligacao_pasta : Remocao::arquivo;
    return pasta ? Remocao::pasta : Remocao::arquivo;
}

namespace {

std::unexpected<std::string> erro_de(DWORD codigo) {
    return falha(texto_erro_sistema(static_cast<int>(codigo)));
}

// The attributes come from the listing of the parent folder (or, for the top, from the path
// itself), which describe a link and not its target.
Resultado<std::uintmax_t> remover_entrada(const std::filesystem::path& caminho, DWORD atributos) {
    switch (como_remover(atributos)) {
        case Remocao::arquivo:
            if (!DeleteFileW(caminho.c_str())) return erro_de(GetLastError());
            return 1;
        case Remocao::ligacao_pasta:
            if (!RemoveDirectoryW(caminho.c_str())) return erro_de(GetLastError());
            return 1;
        case Remocao::pasta:
            break;
    }
    std::uintmax_t removidos = 0;
    WIN32_FIND_DATAW item{};
    HANDLE busca = FindFirstFileExW((caminho / L"*").c_str(), FindExInfoBasic, &item,
                                    FindExSearchNameMatch, nullptr, 0);
    if (busca == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND) return erro_de(GetLastError());
    } else {
        DWORD fim = ERROR_SUCCESS;
        while (fim == ERROR_SUCCESS) {
            const std::wstring_view nome = item.cFileName;
            if (nome != L"." && nome != L"..") {
                auto r = remover_entrada(caminho / nome, item.dwFileAttributes);
                if (!r) {
                    FindClose(busca);
                    return r;
                }
                removidos += *r;
            }
            if (!FindNextFileW(busca, &item)) fim = GetLastError();
        }
        FindClose(busca);
        if (fim != ERROR_NO_MORE_FILES) return erro_de(fim);
    }
    if (!RemoveDirectoryW(caminho.c_str())) return erro_de(GetLastError());
    return removidos + 1;
}

}  // namespace

Resultado<std::uintmax_t> remover_arvore(const std::filesystem::path& caminho) {
    const auto alvo = caminho.has_filename() ? caminho : caminho.parent_path();
    const DWORD atributos = GetFileAttributesW(alvo.c_str());
    if (atributos == INVALID_FILE_ATTRIBUTES) {
        const DWORD erro = GetLastError();
        if (erro == ERROR_FILE_NOT_FOUND || erro == ERROR_PATH_NOT_FOUND) return 0;
        return erro_de(erro);
    }
    return remover_entrada(alvo, atributos);
}

bool nomes_como_no_windows() {
    return true;
}

// Upper case as the system's own table gives it, which is how its file systems compare names
// by default; beyond ASCII too (É and é are one file).
std::string chave_de_nome(std::string_view nome) {
    auto largo = utf16_de_utf8(nome);
    if (!largo || largo->empty()) return std::string(nome);
    std::wstring maiusculo(largo->size(), L'\0');
    const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, largo->data(),
                                static_cast<int>(largo->size()), maiusculo.data(),
                                static_cast<int>(maiusculo.size()), nullptr, nullptr, 0);
    if (n <= 0) return std::string(nome);
    maiusculo.resize(static_cast<std::size_t>(n));
    return utf8_de_utf16(maiusculo).value_or(std::string(nome));
}

}  // namespace nuvra::plataforma
