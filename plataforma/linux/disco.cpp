#include "plataforma/disco.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace nuvra::plataforma {

namespace {

template <typename F>
Resultado<void> na_pasta(const std::filesystem::path& pasta, F&& chamada) {
    const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return falha(texto_erro_sistema(errno));
    const int r = chamada(fd);
    const int erro = errno;
    ::close(fd);
    if (r != 0) return falha(texto_erro_sistema(erro));
    return {};
}

}  // namespace

// One syncfs costs less than an fsync per unpacked file, and a package can hold thousands.
Resultado<void> assentar_pasta_inteira(const std::filesystem::path& pasta) {
    return na_pasta(pasta, [](int fd) { return ::syncfs(fd); });
}

Resultado<void> assentar_entradas(const std::filesystem::path& pasta) {
    return na_pasta(pasta, [](int fd) { return ::fsync(fd); });
}

}  // namespace nuvra::plataforma
