#include "plataforma/arquivo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace nuvra::plataforma {

std::expected<Bytes, FalhaLeitura> ler_arquivo_regular(const std::filesystem::path& caminho,
                                                       std::uint64_t limite) {
    struct stat st {};
    if (::stat(caminho.c_str(), &st) != 0) return std::unexpected(FalhaLeitura::nao_encontrado);
    if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > limite)
        return std::unexpected(FalhaLeitura::invalido);
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::unexpected(FalhaLeitura::ilegivel);
    struct Fechar {
        int fd;
        ~Fechar() { ::close(fd); }
    } fechar{fd};
    if (::fstat(fd, &st) != 0) return std::unexpected(FalhaLeitura::ilegivel);
    if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > limite)
        return std::unexpected(FalhaLeitura::invalido);
    Bytes b;
    const auto tamanho = static_cast<std::size_t>(st.st_size);
    b.dados = std::make_unique_for_overwrite<char[]>(tamanho == 0 ? 1 : tamanho);
    // A file that shrinks meanwhile gives what is left; one that grows is cut at the size seen.
    while (b.tamanho < tamanho) {
        const ssize_t r = ::read(fd, b.dados.get() + b.tamanho, tamanho - b.tamanho);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return std::unexpected(FalhaLeitura::ilegivel);
        if (r == 0) break;
        b.tamanho += static_cast<std::size_t>(r);
    }
    return b;
}

Resultado<ArquivoNovo> ArquivoNovo::criar(const std::filesystem::path& caminho, unsigned modo) {
    const int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(modo & 0777));
    if (fd < 0) return falha(texto_erro_sistema(errno));
    return ArquivoNovo(fd, modo & 0777);
}

ArquivoNovo::ArquivoNovo(ArquivoNovo&& outro) noexcept
    : fd_(std::exchange(outro.fd_, -1)), modo_(outro.modo_) {}

ArquivoNovo::~ArquivoNovo() {
    if (fd_ >= 0) ::close(fd_);
}

Resultado<void> ArquivoNovo::escrever(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t r = ::write(fd_, bytes.data(), bytes.size());
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return falha(texto_erro_sistema(errno));
        bytes.remove_prefix(static_cast<std::size_t>(r));
    }
    return {};
}

Resultado<void> ArquivoNovo::fechar() {
    const int fd = std::exchange(fd_, -1);
    if (fd < 0) return {};
    int erro = 0;
    if (::fchmod(fd, static_cast<mode_t>(modo_)) != 0) erro = errno;
    if (::close(fd) != 0 && erro == 0) erro = errno;
    if (erro != 0) return falha(texto_erro_sistema(erro));
    return {};
}

Resultado<void> trocar_pastas(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0)
        return falha(texto_erro_sistema(errno));
    return {};
}

}  // namespace nuvra::plataforma
