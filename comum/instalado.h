// The installed state of one program and its file atual.json: the one reader and the text
// writer (the service replaces the file itself, flushing it to disk).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/resultado.h"

namespace nuvra {

struct Instalado {
    std::string versao;
    std::string exe;
    std::optional<std::string> anterior;
    bool fixada = false;
    bool operator==(const Instalado&) const = default;
};

// Reads the whole text of atual.json; the fault names what is wrong and where.
[[nodiscard]] Resultado<Instalado> instalado_de_texto(std::string_view texto);
// The same field rules on an already parsed value (a pipe reply's `resultado`).
[[nodiscard]] Resultado<Instalado> instalado_de_valor(const nlohmann::json& valor);
// The six-line form of atual.json.
std::string texto_atual_json(const Instalado& registro);
// The whole text of atual.json in a program folder; none when it is missing or cannot be read
// (a folder in its place, an I/O error) or is not UTF-8.
std::optional<std::string> texto_atual_json_da_pasta(const std::filesystem::path& pasta_programa);
// The record in a program folder, or none for any fault.
std::optional<Instalado> registro_atual(const std::filesystem::path& pasta_programa);
// {versao, exe, anterior, fixada}; on the pipe the keys end up sorted.
nlohmann::json instalado_para_valor(const Instalado& registro);
// Compact, keys in the order versao, exe, anterior, fixada: the form the page receives.
nlohmann::ordered_json escrever_instalado(const Instalado& registro);
// `exe` as a path below the version folder. "\" separates folders as "/" does, the same as in
// the package's names, so `bin\app` names the file a package unpacked to bin/app.
std::filesystem::path caminho_exe(std::string_view exe);

// The programs folder, as the app reads it and the service writes it:
// <raiz>/<id>/atual.json and <raiz>/<id>/<versao>/<exe>.
// The root below the system's programs folder: `programas_do_sistema` (ProgramFiles, UTF-8 text,
// taken byte for byte should it not be) or, when that is absent, `padrao`; then "Nuvra".
std::filesystem::path raiz_programas(const std::optional<std::string>& programas_do_sistema,
                                     const std::filesystem::path& padrao);
std::filesystem::path pasta_programa(const std::filesystem::path& raiz, std::string_view id);
std::filesystem::path caminho_programa(const std::filesystem::path& pasta_programa,
                                       std::string_view versao, std::string_view exe);

}  // namespace nuvra
