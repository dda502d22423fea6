// Where this process puts a file it hands to a privileged process.
#pragma once

#include <filesystem>

#include "base/resultado.h"

namespace nuvra::plataforma {

// A place for a file this process hands to another process (a package or a setup program for
// the service), where nobody else can have taken its name first or swap it. On Linux, where the
// temporary folder is shared, a folder made anew for it in the temporary folder (TMPDIR, else
// /tmp) that only this user can enter (0700). On Windows the user's temporary folder, which is
// already theirs. The failure is the system's text.
[[nodiscard]] Resultado<std::filesystem::path> criar_pasta_de_entrega();
// Removes a folder criar_pasta_de_entrega made, with what is left in it; the user's temporary
// folder stays. Failures are ignored.
void remover_pasta_de_entrega(const std::filesystem::path& pasta);

}  // namespace nuvra::plataforma
