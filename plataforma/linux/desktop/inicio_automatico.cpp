#include "plataforma/linux/desktop/inicio_automatico.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "plataforma/inicio_automatico.h"

namespace nuvra::plataforma {

namespace {

// The text as valid UTF-8, each broken sequence replaced by U+FFFD.
std::string exibivel(std::string_view texto) {
    return nlohmann::json::parse(
               nlohmann::json(std::string(texto))
                   .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
        .get<std::string>();
}

// One argument of Exec: quoted, with the characters the quoting reserves escaped, then the
// string-value escapes applied on top (so a backslash ends up as four).
std::string argumento_exec(std::string_view argumento) {
    std::string citado = "\"";
    for (char c : argumento) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') citado += '\\';
        citado += c;
    }
    citado += '"';
    std::string valor;
    for (char c : citado) {
        switch (c) {
            case '\\':
                valor += "\\\\";
                break;
            case '\n':
                valor += "\\n";
                break;
            case '\t':
                valor += "\\t";
                break;
            case '\r':
                valor += "\\r";
                break;
            case '%':
                valor += "%%";
                break;
            default:
                valor += c;
        }
    }
    return valor;
}

}  // namespace

std::string texto_autostart(std::string_view nome, std::string_view exe,
                            std::string_view argumento) {
    std::string texto = "[Desktop Entry]\nType=Application\nName=";
    texto += nome;
    texto += "\nExec=" + argumento_exec(exibivel(exe)) + " ";
    texto += argumento;
    texto += "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    return texto;
}

std::optional<std::filesystem::path> pasta_autostart(const char* xdg_config_home,
                                                     const char* home) {
    // Relative values are invalid by the base-directory rules and must be ignored.
    if (xdg_config_home && std::filesystem::path(xdg_config_home).is_absolute())
        return std::filesystem::path(xdg_config_home) / "autostart";
    if (home && std::filesystem::path(home).is_absolute())
        return std::filesystem::path(home) / ".config" / "autostart";
    return std::nullopt;
}

void registrar_inicio_automatico(std::string_view nome, std::string_view exe,
                                 std::string_view argumento) {
    const auto pasta = pasta_autostart(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (!pasta) return;
    std::error_code ec;
    std::filesystem::create_directories(*pasta, ec);
    std::ofstream saida(*pasta / "nuvra-dorvi.desktop", std::ios::binary | std::ios::trunc);
    saida << texto_autostart(nome, exe, argumento);
}

}  // namespace nuvra::plataforma
