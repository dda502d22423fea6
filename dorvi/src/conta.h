// The signed-in account: browser sign-in, the stored access beside the kept account, sign-out.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/resultado.h"
#include "dorvi/src/aplicativo.h"
#include "plataforma/credencial.h"

namespace nuvra::dorvi {

struct Conta {
    std::string id;
    std::string nome;
    std::string email;
    bool operator==(const Conta&) const = default;
};

// A completed sign-in; its only kind is "pronto".
struct ResultadoEntrada {
    Conta conta;
};

// Reads an object with the string fields id, nome and email (other keys ignored), or an array
// of exactly these three strings in this order.
[[nodiscard]] Resultado<Conta> ler_conta_json(const nlohmann::json& valor);
// {"id","nome","email"} in this order.
nlohmann::ordered_json escrever_conta(const Conta& conta);
// {"tipo":"pronto","conta":{...}}, in this order.
nlohmann::ordered_json escrever_resultado_entrada(const ResultadoEntrada& resultado);

// The sign-in through the browser: opens the login page through `app` and waits up to 300 s for
// the browser to come back, then exchanges the code at the server. Blocks; never on the main
// thread.
[[nodiscard]] Resultado<ResultadoEntrada> esperar_retorno_do_login(Aplicativo& app);
// How long one connection to the listener may take in all, however its bytes trickle in.
inline constexpr std::chrono::milliseconds limite_conexao_retorno{5000};
// How many connections may wait for their first line at once; the oldest is answered and closed
// to make room for a new one.
inline constexpr std::size_t maximo_conexoes_retorno = 64;
// The same with other limits, for tests.
[[nodiscard]] Resultado<ResultadoEntrada> esperar_retorno_do_login(
    Aplicativo& app, std::chrono::milliseconds prazo,
    std::chrono::milliseconds limite_conexao = limite_conexao_retorno);
// Where the sign-in keeps the computer's token: the user's secret store; tests fake it.
class CofreAcesso {
  public:
    virtual ~CofreAcesso() = default;
    // Replaces the stored token; the failure is the text the user sees.
    [[nodiscard]] virtual Resultado<void> guardar(std::string_view token) = 0;
    // Deletes the stored token; failures are ignored.
    virtual void apagar() = 0;
};
CofreAcesso& cofre_do_sistema();

// A real answer to the code exchange is a token and an account: a few hundred bytes.
inline constexpr std::uint64_t maior_resposta_entrada = 1ull << 20;
// Exchanges the one-time code for the computer's token and the account, and keeps both.
[[nodiscard]] Resultado<ResultadoEntrada> concluir_entrada(std::string_view codigo);
// The server's answer to that exchange: keeps its token in `cofre`, then its account beside it.
[[nodiscard]] Resultado<ResultadoEntrada> guardar_entrada(const nlohmann::json& resposta,
                                                          CofreAcesso& cofre);
// COMPUTERNAME when present and valid UTF-8, else the host name, else "Computador".
std::string nome_do_computador();

// The store entry of the stored access; opening it does not touch the store.
[[nodiscard]] Resultado<plataforma::Credencial> credencial_acesso();
// The stored token; every failure reads as none. An empty token is a token.
std::optional<std::string> ler_acesso();
// Keeps the account beside the stored access, replacing an earlier one; the failure is the
// system's text.
[[nodiscard]] Resultado<void> guardar_conta(const Conta& conta);
// The kept account; none whenever no access is stored.
std::optional<Conta> ler_conta();
// Drops the kept account alone; no account kept is a success.
[[nodiscard]] Resultado<void> largar_conta();
// Deletes the stored access and the kept account; ignores every failure.
void sair_local();
// Tells the server (when an access is stored), then signs out locally whatever happened.
void sair_no_servidor();

}  // namespace nuvra::dorvi
