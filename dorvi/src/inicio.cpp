#include "dorvi/src/inicio.h"

#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "comum/json_texto.h"
#include "dorvi/config/aplicativo.h"

namespace nuvra::dorvi {

namespace {

std::string json_texto(std::string_view texto) {
    return texto_json(nlohmann::json(std::string(texto)));
}

// The text as valid UTF-8, each broken sequence replaced by U+FFFD.
std::string exibivel(std::string_view texto) {
    return nlohmann::json::parse(json_texto(texto)).get<std::string>();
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

void gravar(const std::filesystem::path& arquivo, const std::string& texto) {
    std::error_code ec;
    std::filesystem::create_directories(arquivo.parent_path(), ec);
    std::ofstream saida(arquivo, std::ios::binary | std::ios::trunc);
    saida << texto;
}

}  // namespace

std::string texto_dorvi_json(std::string_view exe, std::string_view versao) {
    return "{\"exe\":" + json_texto(exe) + ",\"versao\":" + json_texto(versao) + "}";
}

std::string texto_autostart(std::string_view exe) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Nuvra Dorvi\n"
           "Exec=" +
           argumento_exec(exibivel(exe)) +
           " --bandeja\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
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

void escrever_dorvi_json(const std::filesystem::path& pasta_dados, std::string_view exe) {
    gravar(pasta_dados / "dorvi.json", texto_dorvi_json(exe, config::versao));
}

void escrever_autostart(const std::filesystem::path& pasta, std::string_view exe) {
    gravar(pasta / "nuvra-dorvi.desktop", texto_autostart(exe));
}

}  // namespace nuvra::dorvi
