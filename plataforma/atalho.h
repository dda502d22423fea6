// Menu shortcuts that start the desktop application with "--abrir <id>": the facility, and the
// text rules of both forms, kept portable so they are tested everywhere.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace nuvra::plataforma {

struct Atalho {
    std::string nome;  // the program's display name
    std::filesystem::path alvo;
    std::string id;
    std::filesystem::path icone;
};

// Writes the shortcut into `pasta` (created when missing), named after `atalho.nome`.
// Never fails: a shortcut that cannot be made is simply missing.
void criar_atalho(const std::filesystem::path& pasta, const Atalho& atalho);
// Removes every shortcut in `pasta` whose arguments are exactly "--abrir <id>".
void remover_atalhos(const std::filesystem::path& pasta, std::string_view id);

// The display name less < > : " / \ | ? * (and control characters, which no file name should
// hold).
std::string nome_arquivo_atalho(std::string_view nome);
// True when the part after the name's last dot, that dot not being the first character, is
// exactly `extensao`.
bool tem_extensao(std::string_view nome_arquivo, std::string_view extensao);

// Windows form: single quotes doubled for a PowerShell single-quoted string (the apostrophe and
// U+2018 to U+201B).
std::string escapar_aspas(std::string_view texto);
// The one-line script that writes a shell link through WScript.Shell.
std::string script_atalho(std::string_view caminho, std::string_view alvo, std::string_view id,
                          std::string_view icone, std::string_view nome);
// A shell link belongs to the program when its bytes hold the counted UTF-16LE string
// "--abrir <id>": a 16-bit little-endian count of code units, then the text.
bool lnk_tem_argumentos(std::string_view bytes_lnk, std::string_view id);

}  // namespace nuvra::plataforma
