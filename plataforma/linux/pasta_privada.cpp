#include "plataforma/pasta_privada.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace nuvra::plataforma {

Resultado<void> preparar_pasta_privada(const std::filesystem::path& pasta) {
    if (::mkdir(pasta.c_str(), 0700) != 0 && errno != EEXIST) {
        return falha(texto_erro_sistema(errno));
    }
    int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return falha(texto_erro_sistema(errno));
    struct stat st {};
    int erro = 0;
    if (::fstat(fd, &st) != 0) {
        erro = errno;
    } else if (st.st_uid != ::geteuid()) {
        erro = EPERM;
    } else if ((st.st_mode & 022) != 0 && ::fchmod(fd, st.st_mode & 0755 & ~022) != 0) {
        erro = errno;
    }
    ::close(fd);
    if (erro != 0) return falha(texto_erro_sistema(erro));
    return {};
}

}  // namespace nuvra::plataforma
