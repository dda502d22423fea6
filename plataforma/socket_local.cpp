// The part of the local socket every system shares: which name the service listens on.
#include "plataforma/socket_local.h"

#include "plataforma/ambiente.h"

namespace nuvra::plataforma {

std::filesystem::path caminho_socket_servico() {
    auto variavel = variavel_ambiente("NUVRA_DORVI_PIPE");
    if (variavel && !variavel->empty()) return *variavel;
    return caminho_socket_padrao();
}

}  // namespace nuvra::plataforma
