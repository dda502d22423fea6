#include "plataforma/arquivo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace nuvra::plataforma {

Bytes::~Bytes() {
    if (dados_ != nullptr) ::munmap(dados_, reservado_);
    dados_ = nullptr;
}

namespace {

struct Aberto {
    int fd = -1;
    std::size_t tamanho = 0;
    Aberto() = default;
    Aberto(const Aberto&) = delete;
    Aberto& operator=(const Aberto&) = delete;
    Aberto(Aberto&& outro) noexcept : fd(std::exchange(outro.fd, -1)), tamanho(outro.tamanho) {}
    ~Aberto() {
        if (fd >= 0) ::close(fd);
    }
};

// The checks come again on the open file, which a swap of the path cannot change.
std::expected<Aberto, FalhaLeitura> abrir_regular(const std::filesystem::path& caminho,
                                                  std::uint64_t limite) {
    struct stat st {};
    if (::stat(caminho.c_str(), &st) != 0) return std::unexpected(FalhaLeitura::nao_encontrado);
    if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > limite)
        return std::unexpected(FalhaLeitura::invalido);
    Aberto a;
    a.fd = ::open(caminho.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (a.fd < 0) return std::unexpected(FalhaLeitura::ilegivel);
    if (::fstat(a.fd, &st) != 0) return std::unexpected(FalhaLeitura::ilegivel);
    if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > limite)
        return std::unexpected(FalhaLeitura::invalido);
    a.tamanho = static_cast<std::size_t>(st.st_size);
    return a;
}

}  // namespace

std::expected<Bytes, FalhaLeitura> ler_arquivo_regular(
    const std::filesystem::path& caminho, std::uint64_t limite,
    const std::function<void(std::string_view)>& em_ordem) {
    auto aberto = abrir_regular(caminho, limite);
    if (!aberto) return std::unexpected(aberto.error());
    const int fd = aberto->fd;
    Bytes b;
    const std::size_t tamanho = aberto->tamanho;
    b.reservado_ = tamanho == 0 ? 1 : tamanho;
    void* m =
        ::mmap(nullptr, b.reservado_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return std::unexpected(FalhaLeitura::ilegivel);
    ::madvise(m, b.reservado_, MADV_HUGEPAGE);
    b.dados_ = static_cast<char*>(m);
    // Touching fresh memory is what costs here, so large files are read by several threads at
    // once, a piece at a time from the start, which lets `em_ordem` follow close behind. A file
    // that shrinks meanwhile fails the read.
    constexpr std::size_t pedaco = 16u << 20;
    const std::size_t pedacos = std::max<std::size_t>(1, (tamanho + pedaco - 1) / pedaco);
    const std::size_t leitores = tamanho >= (64u << 20) ? 4 : 0;
    std::atomic<std::size_t> proximo{0};
    std::atomic<bool> falhou{false};
    std::mutex guarda;
    std::condition_variable chegou;
    std::vector<char> pronto(pedacos, 0);
    const auto ler = [&] {
        for (std::size_t k; !falhou && (k = proximo.fetch_add(1)) < pedacos;) {
            std::size_t pos = k * pedaco;
            const std::size_t fim = std::min(tamanho, pos + pedaco);
            while (pos < fim) {
                const ssize_t r = ::pread(fd, b.dados_ + pos, fim - pos, static_cast<off_t>(pos));
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) break;
                pos += static_cast<std::size_t>(r);
            }
            const std::scoped_lock trava(guarda);
            if (pos < fim) falhou = true;
            pronto[k] = 1;
            chegou.notify_all();
        }
    };
    std::vector<std::jthread> ajudantes;
    for (std::size_t i = 0; i < leitores; ++i) {
        // A thread the system refuses only means fewer readers; with none, this one reads.
        try {
            ajudantes.emplace_back(ler);
        } catch (const std::system_error&) {
            break;
        }
    }
    if (ajudantes.empty()) ler();
    for (std::size_t k = 0; em_ordem && k < pedacos; ++k) {
        std::unique_lock trava(guarda);
        chegou.wait(trava, [&] { return pronto[k] != 0 || falhou; });
        if (falhou) break;
        trava.unlock();
        const std::size_t pos = k * pedaco;
        em_ordem({b.dados_ + pos, std::min(tamanho, pos + pedaco) - pos});
    }
    ajudantes.clear();
    if (falhou) return std::unexpected(FalhaLeitura::ilegivel);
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
        const ssize_t r = ::read(aberto->fd, buffer.data(), std::min(buffer.size(), restante));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return std::unexpected(FalhaLeitura::ilegivel);
        bloco({buffer.data(), static_cast<std::size_t>(r)});
        restante -= static_cast<std::size_t>(r);
    }
    return {};
}

namespace {

// Removes the entry `nome` of the open folder `pai`. A folder is entered through a descriptor
// opened without following a link, so a link, even one put in place meanwhile, is only ever
// unlinked itself.
Resultado<std::uintmax_t> remover_em(int pai, const char* nome) {
    const int fd = ::openat(pai, nome, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOTDIR && errno != ELOOP) return falha(texto_erro_sistema(errno));
        if (::unlinkat(pai, nome, 0) != 0) return falha(texto_erro_sistema(errno));
        return 1;
    }
    DIR* pasta = ::fdopendir(fd);
    if (pasta == nullptr) {
        const int erro = errno;
        ::close(fd);
        return falha(texto_erro_sistema(erro));
    }
    std::uintmax_t removidos = 0;
    Resultado<std::uintmax_t> r = 0;
    errno = 0;
    while (const dirent* e = ::readdir(pasta)) {
        const std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        r = remover_em(fd, e->d_name);
        if (!r) break;
        removidos += *r;
        errno = 0;
    }
    if (r && errno != 0) r = falha(texto_erro_sistema(errno));
    ::closedir(pasta);
    if (!r) return r;
    if (::unlinkat(pai, nome, AT_REMOVEDIR) != 0) return falha(texto_erro_sistema(errno));
    return removidos + 1;
}

}  // namespace

Resultado<std::uintmax_t> remover_arvore(const std::filesystem::path& caminho) {
    const auto alvo = caminho.has_filename() ? caminho : caminho.parent_path();
    struct stat st {};
    if (::lstat(alvo.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return 0;
        return falha(texto_erro_sistema(errno));
    }
    const auto pai = alvo.parent_path();
    const int fd = ::open(pai.empty() ? "." : pai.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return falha(texto_erro_sistema(errno));
    auto r = remover_em(fd, alvo.filename().c_str());
    ::close(fd);
    return r;
}

bool nomes_como_no_windows() {
    return false;
}

std::string chave_de_nome(std::string_view nome) {
    return std::string(nome);
}

}  // namespace nuvra::plataforma
