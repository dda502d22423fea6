#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "comum/json_estrito.h"
#include "comum/protocolo.h"

namespace nuvra {

namespace {

constexpr std::size_t profundidade_maxima = 127;

constexpr std::array<std::string_view, 5> nomes_op = {"ping", "instalar", "voltar", "desinstalar",
                                                      "atualizar_dorvi"};

static_assert(nomes_op.size() == std::variant_size_v<Pedido>);

// Field keys of each kind, in declaration order.
constexpr std::array<std::string_view, 4> campos_instalar = {"manifesto", "assinatura", "id",
                                                             "arquivo"};
constexpr std::array<std::string_view, 1> campos_id = {"id"};
constexpr std::array<std::string_view, 2> campos_atualizar = {"arquivo", "assinatura"};

std::span<const std::string_view> campos_de(std::size_t variante) {
    switch (variante) {
        case 1:
            return campos_instalar;
        case 2:
        case 3:
            return campos_id;
        case 4:
            return campos_atualizar;
        default:
            return {};
    }
}

Resultado<std::size_t> variante_pedido(const ValorJson& op) {
    if (op.tipo != ValorJson::Tipo::texto) return falha("op não é texto");
    for (std::size_t i = 0; i < nomes_op.size(); ++i)
        if (op.texto == nomes_op[i]) return i;
    return falha("op desconhecido: " + op.texto);
}

Pedido montar(std::size_t variante, std::vector<std::string>& v) {
    switch (variante) {
        case 1:
            return Instalar{std::move(v[0]), std::move(v[1]), std::move(v[2]), std::move(v[3])};
        case 2:
            return Voltar{std::move(v[0])};
        case 3:
            return Desinstalar{std::move(v[0])};
        case 4:
            return AtualizarDorvi{std::move(v[0]), std::move(v[1])};
        default:
            return Ping{};
    }
}

// The inverse of `montar`.
std::vector<const std::string*> textos_de(const Pedido& pedido) {
    switch (pedido.index()) {
        case 1: {
            const auto& p = std::get<Instalar>(pedido);
            return {&p.manifesto, &p.assinatura, &p.id, &p.arquivo};
        }
        case 2:
            return {&std::get<Voltar>(pedido).id};
        case 3:
            return {&std::get<Desinstalar>(pedido).id};
        case 4: {
            const auto& p = std::get<AtualizarDorvi>(pedido);
            return {&p.arquivo, &p.assinatura};
        }
        default:
            return {};
    }
}

Resultado<Pedido> de_objeto(const ValorJson& valor) {
    const ValorJson* op = nullptr;
    for (const auto& [chave, membro] : valor.membros) {
        if (chave != "op") continue;
        if (op != nullptr) return falha("op repetido");
        op = &membro;
    }
    if (op == nullptr) return falha("falta op");
    auto variante = variante_pedido(*op);
    if (!variante) return std::unexpected(variante.error());
    const auto campos = campos_de(*variante);
    std::vector<std::optional<std::string>> achados(campos.size());
    for (const auto& [chave, membro] : valor.membros) {
        for (std::size_t i = 0; i < campos.size(); ++i) {
            if (chave != campos[i]) continue;
            if (membro.tipo != ValorJson::Tipo::texto) return falha("campo não é texto: " + chave);
            if (achados[i]) return falha("campo repetido: " + chave);
            achados[i] = membro.texto;
        }
    }
    std::vector<std::string> textos;
    for (std::size_t i = 0; i < campos.size(); ++i) {
        if (!achados[i]) return falha("falta o campo " + std::string(campos[i]));
        textos.push_back(std::move(*achados[i]));
    }
    return montar(*variante, textos);
}

Resultado<Pedido> de_lista(const ValorJson& valor) {
    if (valor.itens.empty()) return falha("lista vazia");
    auto variante = variante_pedido(valor.itens[0]);
    if (!variante) return std::unexpected(variante.error());
    const auto campos = campos_de(*variante);
    if (valor.itens.size() != campos.size() + 1) return falha("número de elementos errado");
    std::vector<std::string> textos;
    for (std::size_t i = 1; i < valor.itens.size(); ++i) {
        if (valor.itens[i].tipo != ValorJson::Tipo::texto) return falha("elemento não é texto");
        textos.push_back(valor.itens[i].texto);
    }
    return montar(*variante, textos);
}

}  // namespace

Resultado<Pedido> ler_pedido(std::string_view texto) {
    auto valor = ler_json_estrito(texto, profundidade_maxima);
    if (!valor) return std::unexpected(valor.error());
    switch (valor->tipo) {
        case ValorJson::Tipo::objeto:
            return de_objeto(*valor);
        case ValorJson::Tipo::lista:
            return de_lista(*valor);
        default:
            return falha("o pedido não é objeto nem lista");
    }
}

nlohmann::json valor_pedido(const Pedido& pedido) {
    nlohmann::json valor = {{"op", nomes_op[pedido.index()]}};
    const auto campos = campos_de(pedido.index());
    const auto textos = textos_de(pedido);
    for (std::size_t i = 0; i < campos.size(); ++i)
        valor[std::string(campos[i])] = *textos[i];
    return valor;
}

}  // namespace nuvra
