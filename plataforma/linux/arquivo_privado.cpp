#include "plataforma/arquivo_privado.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace nuvra::plataforma {

Resultado<void> gravar_arquivo_privado(const std::filesystem::path& caminho,
                                       std::string_view bytes) {
    if (unlink(caminho.c_str()) != 0 && errno != ENOENT) return falha(texto_erro_sistema(errno));
    const int fd =
        open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return falha(texto_erro_sistema(errno));
    int erro = 0;
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            erro = errno;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (close(fd) != 0 && erro == 0 && errno != EINTR) erro = errno;
    if (erro != 0) {
        unlink(caminho.c_str());
        return falha(texto_erro_sistema(erro));
    }
    return {};
}

}  // namespace nuvra::plataforma
