// Menu shortcuts of the installed programs. On this system a desktop entry per program; the
// text pieces of the Windows form (the shell-link script and scan) are portable functions.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "servico/src/raizes.h"

namespace nuvra::servico {

inline constexpr std::string_view nome_aplicativo = "NuvraDorvi";

// Never fail: a shortcut that cannot be made or removed leaves the request's reply unchanged.
void criar_atalho(const Raizes& raizes, std::string_view id, std::string_view nome);
void remover_atalhos(const Raizes& raizes, std::string_view id);

// The program's display name less < > : " / \ | ? * (and control characters, which no file
// name should hold).
std::string nome_arquivo_atalho(std::string_view nome);
// True when the part after the name's last dot, that dot not being the first character, is
// exactly `extensao`.
bool tem_extensao(std::string_view nome_arquivo, std::string_view extensao);

// Desktop entry text, and the arguments its Exec line holds after the program.
struct EntradaDesktop {
    std::string nome;
    std::filesystem::path alvo;
    std::string id;
    std::filesystem::path icone;
};
std::string texto_entrada_desktop(const EntradaDesktop& entrada);
// The arguments of the first Exec key of the [Desktop Entry] group, program dropped; none when
// the file has no such key or its quoting is broken.
std::optional<std::vector<std::string>> argumentos_exec(std::string_view texto);

// Windows form: single quotes doubled for a PowerShell single-quoted string (the apostrophe and
// U+2018 to U+201B).
std::string escapar_aspas(std::string_view texto);
// The one-line script that writes a shell link through WScript.Shell.
std::string script_atalho(std::string_view caminho, std::string_view alvo, std::string_view id,
                          std::string_view icone, std::string_view nome);
// A shell link belongs to the program when its bytes hold the counted UTF-16LE string
// "--abrir <id>": a 16-bit little-endian count of code units, then the text.
bool lnk_tem_argumentos(std::string_view bytes_lnk, std::string_view id);

}  // namespace nuvra::servico
