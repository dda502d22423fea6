// The base-directory rules for the user's data, and the usual folders of a Linux system.
#include "plataforma/pastas.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace nuvra::plataforma {

namespace {

// An unset, empty or relative value does not count, as the base-directory rules say.
const char* variavel_absoluta(const char* nome) {
    const char* valor = std::getenv(nome);
    return valor != nullptr && valor[0] == '/' ? valor : nullptr;
}

// The home folder the user database gives this process's user.
std::optional<std::filesystem::path> casa_da_conta() {
    long tamanho = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> texto(tamanho > 0 ? static_cast<std::size_t>(tamanho) : 16384);
    passwd entrada{};
    passwd* achada = nullptr;
    while (::getpwuid_r(::geteuid(), &entrada, texto.data(), texto.size(), &achada) == ERANGE &&
           texto.size() < (1u << 20)) {
        texto.resize(texto.size() * 2);
    }
    if (achada == nullptr || achada->pw_dir == nullptr || achada->pw_dir[0] != '/')
        return std::nullopt;
    return std::filesystem::path(achada->pw_dir);
}

}  // namespace

std::optional<std::filesystem::path> pasta_dados_do_usuario() {
    if (const char* xdg = variavel_absoluta("XDG_DATA_HOME")) return xdg;
    if (const char* home = variavel_absoluta("HOME"))
        return std::filesystem::path(home) / ".local" / "share";
    // Never the temporary folder: another user could have made the folder there first.
    if (auto casa = casa_da_conta()) return *casa / ".local" / "share";
    return std::nullopt;
}

Resultado<std::filesystem::path> pasta_temporaria() {
    std::error_code ec;
    auto pasta = std::filesystem::temp_directory_path(ec);
    if (ec) return falha(texto_erro_sistema(ec));
    return pasta;
}

std::filesystem::path pasta_temporaria_ou_padrao() {
    return pasta_temporaria().value_or("/tmp");
}

std::filesystem::path pasta_programas_padrao() {
    return "/opt";
}

std::filesystem::path pasta_dados_sistema_padrao() {
    return "/var/lib";
}

std::filesystem::path pasta_menu_do_sistema(const std::optional<std::string>& dados_sistema) {
    if (dados_sistema) return std::filesystem::path(*dados_sistema) / "applications";
    return "/usr/local/share/applications";
}

}  // namespace nuvra::plataforma
