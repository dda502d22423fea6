// One raw exchange with the service, as the tests make it on every system: the open retried
// for about ten seconds like the application's client, the bytes as they are (a malformed
// request included), the reply read to its end.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "plataforma/socket_local.h"

namespace nuvra::teste {

// Everything the peer sends until it closes its end or a read fails.
std::string ler_ate_o_fim(plataforma::ConexaoLocal& conexao);

// None when no open succeeded. `encerrar_envio` tells the peer nothing more comes (a local
// socket can say so; a pipe cannot).
std::optional<std::string> trocar_bytes(const std::filesystem::path& endereco,
                                        std::string_view bytes, bool encerrar_envio);

}  // namespace nuvra::teste
