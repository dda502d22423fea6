// The three whole-file writers share one write loop; each differs only in how the file is
// opened and what happens after the last byte.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "plataforma/arquivo.h"

namespace nuvra::plataforma {

struct ArquivoNovo::Estado {
    int fd = -1;
    unsigned modo = 0;
    ~Estado() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

Resultado<void> escrever_tudo(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t r = ::write(fd, bytes.data(), bytes.size());
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return falha(texto_erro_sistema(errno));
        bytes.remove_prefix(static_cast<std::size_t>(r));
    }
    return {};
}

void criar_pastas(const std::filesystem::path& pasta) {
    if (pasta.empty()) return;
    std::error_code ec;
    if (std::filesystem::is_directory(pasta, ec)) return;
    criar_pastas(pasta.parent_path());
    ::mkdir(pasta.c_str(), 0700);
}

}  // namespace

ArquivoNovo::ArquivoNovo(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}

Resultado<ArquivoNovo> ArquivoNovo::criar(const std::filesystem::path& caminho, unsigned modo) {
    const int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(modo & 0777));
    if (fd < 0) return falha(texto_erro_sistema(errno));
    return ArquivoNovo(std::unique_ptr<Estado>(new Estado{fd, modo & 0777}));
}

ArquivoNovo::ArquivoNovo(ArquivoNovo&& outro) noexcept = default;

ArquivoNovo::~ArquivoNovo() = default;

Resultado<void> ArquivoNovo::escrever(std::string_view bytes) {
    return escrever_tudo(estado_ ? estado_->fd : -1, bytes);
}

Resultado<void> ArquivoNovo::assentar() {
    if (::fsync(estado_ ? estado_->fd : -1) != 0) return falha(texto_erro_sistema(errno));
    return {};
}

void ArquivoNovo::comecar_a_assentar() {
    if (estado_ && estado_->fd >= 0) ::sync_file_range(estado_->fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

Resultado<void> ArquivoNovo::fechar() {
    if (!estado_ || estado_->fd < 0) return {};
    const int fd = std::exchange(estado_->fd, -1);
    int erro = 0;
    if (::fchmod(fd, static_cast<mode_t>(estado_->modo)) != 0) erro = errno;
    if (::close(fd) != 0 && erro == 0) erro = errno;
    if (erro != 0) return falha(texto_erro_sistema(erro));
    return {};
}

Resultado<void> substituir_arquivo(const std::filesystem::path& caminho,
                                   std::string_view conteudo) {
    criar_pastas(caminho.parent_path());
    // mkstemp gives a name nobody else holds, with mode 0600.
    std::string modelo = caminho.string() + ".XXXXXX";
    const int fd = ::mkostemp(modelo.data(), O_CLOEXEC);
    if (fd < 0) return falha(texto_erro_sistema(errno));
    auto escrito = escrever_tudo(fd, conteudo);
    if (escrito && ::fsync(fd) != 0) escrito = falha(texto_erro_sistema(errno));
    if (::close(fd) != 0 && escrito) escrito = falha(texto_erro_sistema(errno));
    if (escrito && ::rename(modelo.c_str(), caminho.c_str()) != 0)
        escrito = falha(texto_erro_sistema(errno));
    if (!escrito) ::unlink(modelo.c_str());
    return escrito;
}

Resultado<void> acrescentar_arquivo(const std::filesystem::path& caminho, std::string_view bytes) {
    // A link in the file's place is refused: whoever planted it chose where the bytes would go.
    const int fd =
        ::open(caminho.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return falha(texto_erro_sistema(errno));
    auto escrito = escrever_tudo(fd, bytes);
    if (::close(fd) != 0 && escrito && errno != EINTR) escrito = falha(texto_erro_sistema(errno));
    return escrito;
}

Resultado<void> gravar_arquivo_privado(const std::filesystem::path& caminho,
                                       std::string_view bytes) {
    if (::unlink(caminho.c_str()) != 0 && errno != ENOENT) return falha(texto_erro_sistema(errno));
    const int fd =
        ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return falha(texto_erro_sistema(errno));
    auto escrito = escrever_tudo(fd, bytes);
    if (::close(fd) != 0 && escrito && errno != EINTR) escrito = falha(texto_erro_sistema(errno));
    if (!escrito) ::unlink(caminho.c_str());
    return escrito;
}

Resultado<void> trocar_pastas(const std::filesystem::path& a, const std::filesystem::path& b) {
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0)
        return falha(texto_erro_sistema(errno));
    return {};
}

}  // namespace nuvra::plataforma
