// The part of the local socket every system shares: which name the service listens on.
#include "plataforma/socket_local.h"

#include <algorithm>

#include "plataforma/ambiente.h"

namespace nuvra::plataforma {

std::filesystem::path caminho_socket_servico() {
    auto variavel = variavel_ambiente("NUVRA_DORVI_PIPE");
    if (variavel && !variavel->empty()) return *variavel;
    return caminho_socket_padrao();
}

bool juntar_linha(std::string& linha, std::string_view parte, std::size_t limite) {
    parte = parte.substr(0, limite - std::min(limite, linha.size()));
    if (const auto fim = parte.find('\n'); fim != std::string_view::npos) {
        linha.append(parte.substr(0, fim + 1));
        return true;
    }
    linha.append(parte);
    return linha.size() >= limite;
}

}  // namespace nuvra::plataforma
