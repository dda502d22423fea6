// The privileged service's own folders (its data folder and what it stages there), which no
// other user may have made, own or point elsewhere.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/resultado.h"

namespace nuvra::plataforma {

// Made when missing, with rights of its own that nothing inherits from the folder above: the
// system (root) and the Administrators write; users read when `usuarios_leem`, else they have
// no access at all. An existing one is trusted only when it is a real folder, no link or
// junction, owned by this process's own identity (the system's account when run as the
// service); its rights are then set again, so loosened ones are repaired. One that fails the
// test is moved aside under a name of its own and made afresh. Success tells what was repaired
// that way (for the log), if anything; failure, with the system's text, means the folder is
// not to be used.
[[nodiscard]] Resultado<std::optional<std::string>> preparar_pasta_servico(
    const std::filesystem::path& pasta, bool usuarios_leem);

// What the checks found of an existing path, without following it.
struct PastaVista {
    bool link = false;  // a symbolic link, or on Windows any reparse point (junctions too)
    bool pasta = false;
    bool dono_proprio = false;  // owned by this process's own identity
};
// Why such a path cannot be the service's folder; none when it can.
std::optional<std::string> motivo_recusa(const PastaVista& vista);

// A file of such a folder may be trusted: a regular file, no link, owned by this process's own
// identity.
[[nodiscard]] bool arquivo_do_servico(const std::filesystem::path& arquivo);

}  // namespace nuvra::plataforma
