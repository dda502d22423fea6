// The service's socket protocol, as both programs speak it: the requests, the replies, the line
// form (compact JSON, keys in ascending byte order, only the required escapes, one line feed at
// the end) and the reading of one line from a connection.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/resultado.h"

namespace nuvra {

// The service reads at most this much of a request line.
inline constexpr std::size_t limite_pedido = 1'048'576;
inline constexpr std::size_t bloco_leitura = 8'192;
// The largest package: the app stops downloading past it, the service refuses to read more.
inline constexpr std::uint64_t maior_pacote = 4'294'967'296;
// The service's own version, the answer to `ping`; the application has a version of its own.
inline constexpr std::string_view versao_servico = "0.1.0";

inline constexpr std::string_view texto_resposta_invalida = "Resposta inválida do serviço.";
inline constexpr std::string_view texto_erro_no_servico = "Erro no serviço.";
inline constexpr std::string_view texto_utf8_invalido = "stream did not contain valid UTF-8";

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
[[nodiscard]] Resultado<Pedido> ler_pedido(std::string_view texto);
// The request as the object `ler_pedido` reads back: `op` and the kind's fields.
nlohmann::json valor_pedido(const Pedido& pedido);

nlohmann::json resposta_falha(std::string erro);
nlohmann::json resposta_sucesso(nlohmann::json resultado);
// The reply bytes up to and including the first line feed: decode, parse, interpret.
// Success is a copy of `resultado` (null when absent).
[[nodiscard]] Resultado<nlohmann::json> interpretar_resposta(std::string_view bytes);

// Compact JSON text of the value plus "\n".
std::string escrever_linha(const nlohmann::json& valor);

// One line from a connection (anything with `Resultado<std::size_t> ler(char*, std::size_t)`,
// 0 meaning the end of the stream): up to and including the first line feed, the end of the
// stream, or `limite` bytes, whichever comes first; never a byte past the line feed.
template <class Conexao>
[[nodiscard]] Resultado<std::string> ler_linha(Conexao& conexao, std::size_t limite) {
    std::string texto;
    char bloco[bloco_leitura];
    while (texto.size() < limite) {
        const std::size_t pedir = std::min(bloco_leitura, limite - texto.size());
        auto lidos = conexao.ler(bloco, pedir);
        if (!lidos) return falha(std::move(lidos.error()));
        if (*lidos == 0) break;
        const std::string_view parte(bloco, *lidos);
        if (const auto fim = parte.find('\n'); fim != std::string_view::npos) {
            texto.append(parte.substr(0, fim + 1));
            break;
        }
        texto.append(parte);
    }
    return texto;
}

}  // namespace nuvra
