// Opening a file that a client names with the client's own rights, never the service's: the
// service runs as the system and would read anything otherwise.
#pragma once

#include <filesystem>
#include <functional>

#include "plataforma/socket_local.h"

namespace nuvra::plataforma {

// Runs `acao` on this thread as the client (Windows: impersonating it; Linux: its user and
// groups for file access), then returns to the service's own identity before it returns.
// False, `acao` not run, when the client's identity is unknown or cannot be taken on. Only
// the opening of the file needs it; reading through the open handle is the same either way.
[[nodiscard]] bool com_direitos_do_cliente(const Peer& cliente, const std::function<void()>& acao);

// A path a client may name for a file to read: an absolute path on a local disk. On Windows
// that is a drive letter, never a UNC share or a \\.\ or \\?\ device form.
[[nodiscard]] bool caminho_local_aceito(const std::filesystem::path& caminho);

}  // namespace nuvra::plataforma
