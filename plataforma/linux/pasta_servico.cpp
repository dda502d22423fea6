#include "plataforma/pasta_servico.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace nuvra::plataforma {

namespace {

mode_t modo(bool usuarios_leem) {
    return usuarios_leem ? 0755 : 0700;
}

// Why an existing path cannot be the folder; none when it can. `fd` is then open on it.
std::optional<std::string> motivo(const std::filesystem::path& pasta, int& fd) {
    struct stat st {};
    if (::lstat(pasta.c_str(), &st) != 0) return "inacessível";
    if (auto m = motivo_recusa({.link = S_ISLNK(st.st_mode) != 0,
                                .pasta = S_ISDIR(st.st_mode) != 0,
                                .dono_proprio = st.st_uid == ::geteuid()}))
        return m;
    fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return "inacessível";
    // Checked again on what was opened: the path may have been swapped in between.
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        fd = -1;
        return "trocada";
    }
    return std::nullopt;
}

}  // namespace

Resultado<std::optional<std::string>> preparar_pasta_servico(const std::filesystem::path& pasta,
                                                             bool usuarios_leem) {
    std::optional<std::string> reparo;
    for (int tentativa = 0;; ++tentativa) {
        if (::mkdir(pasta.c_str(), modo(usuarios_leem)) != 0 && errno != EEXIST)
            return falha(texto_erro_sistema(errno));
        int fd = -1;
        auto razao = motivo(pasta, fd);
        if (!razao) {
            struct stat st {};
            int erro = 0;
            if (::fstat(fd, &st) != 0)
                erro = errno;
            else if ((st.st_mode & 07777) != modo(usuarios_leem) &&
                     ::fchmod(fd, modo(usuarios_leem)) != 0)
                erro = errno;
            ::close(fd);
            if (erro != 0) return falha(texto_erro_sistema(erro));
            return reparo;
        }
        if (tentativa > 0) return falha(texto_erro_sistema(EPERM));
        // Out of the way, under a name nobody can have guessed in advance.
        const auto marca = std::chrono::steady_clock::now().time_since_epoch().count();
        auto de_lado = pasta;
        de_lado += ".recusada." + std::to_string(marca);
        if (::rename(pasta.c_str(), de_lado.c_str()) != 0) return falha(texto_erro_sistema(errno));
        reparo = pasta.filename().string() + " " + *razao;
    }
}

bool arquivo_do_servico(const std::filesystem::path& arquivo) {
    struct stat st {};
    return ::lstat(arquivo.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace nuvra::plataforma
