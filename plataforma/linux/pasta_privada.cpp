#include "plataforma/pasta_privada.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>

#include "plataforma/pastas.h"

namespace nuvra::plataforma {

namespace {

// XDG_RUNTIME_DIR as the base-directory rules want it: absolute, a real folder of this user's
// that nobody else may enter. Anything less is not used.
std::optional<std::filesystem::path> pasta_de_execucao() {
    const char* valor = std::getenv("XDG_RUNTIME_DIR");
    if (valor == nullptr || valor[0] != '/') return std::nullopt;
    struct stat st {};
    if (::lstat(valor, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        return std::nullopt;
    return std::filesystem::path(valor);
}

}  // namespace

Resultado<std::filesystem::path> criar_pasta_de_entrega() {
    auto base = pasta_de_execucao();
    if (!base) {
        auto temporaria = pasta_temporaria();
        if (!temporaria) return std::unexpected(std::move(temporaria).error());
        base = std::move(*temporaria);
    }
    // mkdtemp makes a name nobody holds, with mode 0700.
    std::string modelo = (*base / "nuvra-dorvi-XXXXXX").string();
    if (::mkdtemp(modelo.data()) == nullptr) return falha(texto_erro_sistema(errno));
    return std::filesystem::path(modelo);
}

void remover_pasta_de_entrega(const std::filesystem::path& pasta) {
    std::error_code ec;
    std::filesystem::remove_all(pasta, ec);
}

}  // namespace nuvra::plataforma
