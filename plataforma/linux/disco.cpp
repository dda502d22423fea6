#include "plataforma/disco.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace nuvra::plataforma {

namespace {

Resultado<void> assentar(const std::filesystem::path& caminho, int opcoes) {
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | opcoes);
    if (fd < 0) return falha(texto_erro_sistema(errno));
    const int r = ::fsync(fd);
    const int erro = errno;
    ::close(fd);
    if (r != 0) return falha(texto_erro_sistema(erro));
    return {};
}

}  // namespace

Resultado<void> assentar_arquivo(const std::filesystem::path& arquivo) {
    return assentar(arquivo, O_NOCTTY | O_NONBLOCK);
}

Resultado<void> assentar_entradas(const std::filesystem::path& pasta) {
    return assentar(pasta, O_DIRECTORY);
}

}  // namespace nuvra::plataforma
