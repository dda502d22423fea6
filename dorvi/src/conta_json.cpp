#include <utility>

#include "dorvi/src/conta.h"

namespace nuvra::dorvi {

namespace {

Resultado<std::string> campo_texto(const nlohmann::json& valor, const char* nome) {
    if (!valor.is_string())
        return falha(std::string("Conta inválida: o campo ") + nome + " não é um texto.");
    return valor.get<std::string>();
}

}  // namespace

Resultado<Conta> ler_conta_json(const nlohmann::json& valor) {
    static constexpr const char* nomes[] = {"id", "nome", "email"};
    std::string Conta::*campos[] = {&Conta::id, &Conta::nome, &Conta::email};
    Conta conta;
    if (valor.is_array()) {
        if (valor.size() != 3)
            return falha("Conta inválida: a lista deve ter exatamente id, nome e email.");
        for (std::size_t i = 0; i < 3; ++i) {
            auto texto = campo_texto(valor[i], nomes[i]);
            if (!texto) return falha(std::move(texto).error());
            conta.*campos[i] = std::move(*texto);
        }
        return conta;
    }
    if (!valor.is_object()) return falha("Conta inválida: esperava um objeto.");
    for (std::size_t i = 0; i < 3; ++i) {
        auto item = valor.find(nomes[i]);
        if (item == valor.end())
            return falha(std::string("Conta inválida: falta o campo ") + nomes[i] + ".");
        auto texto = campo_texto(*item, nomes[i]);
        if (!texto) return falha(std::move(texto).error());
        conta.*campos[i] = std::move(*texto);
    }
    return conta;
}

nlohmann::ordered_json escrever_conta(const Conta& conta) {
    nlohmann::ordered_json objeto = nlohmann::ordered_json::object();
    objeto["id"] = conta.id;
    objeto["nome"] = conta.nome;
    objeto["email"] = conta.email;
    return objeto;
}

nlohmann::ordered_json escrever_resultado_entrada(const ResultadoEntrada& resultado) {
    nlohmann::ordered_json objeto = nlohmann::ordered_json::object();
    objeto["tipo"] = "pronto";
    objeto["conta"] = escrever_conta(resultado.conta);
    return objeto;
}

}  // namespace nuvra::dorvi
