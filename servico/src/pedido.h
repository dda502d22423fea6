// The requests the service reads from its socket.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "comum/resultado.h"

namespace nuvra::servico {

struct Ping {
    bool operator==(const Ping&) const = default;
};
struct Instalar {
    std::string manifesto, assinatura, id, arquivo;
    bool operator==(const Instalar&) const = default;
};
struct Voltar {
    std::string id;
    bool operator==(const Voltar&) const = default;
};
struct Desinstalar {
    std::string id;
    bool operator==(const Desinstalar&) const = default;
};
struct AtualizarDorvi {
    std::string arquivo, assinatura;
    bool operator==(const AtualizarDorvi&) const = default;
};

using Pedido = std::variant<Ping, Instalar, Voltar, Desinstalar, AtualizarDorvi>;

// One request line's text (UTF-8 already checked). The failure text is a diagnostic only:
// the client always hears "pedido inválido".
Resultado<Pedido> ler_pedido(std::string_view texto);

}  // namespace nuvra::servico
