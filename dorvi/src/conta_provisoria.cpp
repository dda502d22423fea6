// Stand-ins until the sign-in lands: nobody is ever signed in.
#include "dorvi/src/conta.h"

namespace nuvra::dorvi {

nlohmann::ordered_json escrever_conta(const Conta& conta) {
    return {{"id", conta.id}, {"nome", conta.nome}, {"email", conta.email}};
}

std::string escrever_resultado_entrada(const ResultadoEntrada& resultado) {
    nlohmann::ordered_json valor = {{"tipo", "pronto"}, {"conta", escrever_conta(resultado.conta)}};
    return valor.dump();
}

Resultado<ResultadoEntrada> esperar_retorno_do_login(Aplicativo&) {
    return falha("Login ainda não disponível.");
}

void sair_no_servidor() {}

std::optional<std::string> ler_acesso() {
    return std::nullopt;
}

std::optional<Conta> ler_conta() {
    return std::nullopt;
}

}  // namespace nuvra::dorvi
