// The signed-in account, the browser sign-in and the sign-out, as the commands use them.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "comum/resultado.h"
#include "dorvi/src/aplicativo.h"

namespace nuvra::dorvi {

struct Conta {
    std::string id;
    std::string nome;
    std::string email;
    bool operator==(const Conta&) const = default;
};

// A completed sign-in (kind "pronto").
struct ResultadoEntrada {
    Conta conta;
};

// {id, nome, email}, in this order.
nlohmann::ordered_json escrever_conta(const Conta& conta);
// {tipo: "pronto", conta}, compact.
std::string escrever_resultado_entrada(const ResultadoEntrada& resultado);

// The whole browser sign-in; blocks up to its own time limit.
Resultado<ResultadoEntrada> esperar_retorno_do_login(Aplicativo& app);
// Tells the server, then drops the stored access and the kept account; never fails.
void sair_no_servidor();
// The account kept beside the stored access; none while no access is stored.
std::optional<Conta> ler_conta();
// The stored access token; none while nobody is signed in.
std::optional<std::string> ler_acesso();

}  // namespace nuvra::dorvi
