// The base-directory rules for the user's data, and the usual folders of a Linux system.
#include "plataforma/pastas.h"

#include <cstdlib>
#include <system_error>

namespace nuvra::plataforma {

namespace {

// An unset, empty or relative value does not count, as the base-directory rules say.
const char* variavel_absoluta(const char* nome) {
    const char* valor = std::getenv(nome);
    return valor != nullptr && valor[0] == '/' ? valor : nullptr;
}

}  // namespace

std::filesystem::path pasta_dados_do_usuario() {
    if (const char* xdg = variavel_absoluta("XDG_DATA_HOME")) return xdg;
    if (const char* home = variavel_absoluta("HOME"))
        return std::filesystem::path(home) / ".local" / "share";
    return pasta_temporaria_ou_padrao();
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
