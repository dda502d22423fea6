#include "plataforma/pasta_privada.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "plataforma/pastas.h"

namespace nuvra::plataforma {

// Not XDG_RUNTIME_DIR: it is a small RAM file system, which a package of a gigabyte fills.
Resultado<std::filesystem::path> criar_pasta_de_entrega() {
    auto base = pasta_temporaria();
    if (!base) return std::unexpected(std::move(base).error());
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
