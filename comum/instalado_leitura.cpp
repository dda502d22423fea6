#include <array>
#include <optional>

#include "comum/instalado.h"
#include "comum/json_estrito.h"

namespace nuvra {

namespace {

constexpr std::size_t profundidade_maxima = 127;

using Tipo = ValorJson::Tipo;

constexpr std::array<std::string_view, 4> campos = {"versao", "exe", "anterior", "fixada"};

std::string_view nome_tipo(Tipo t) {
    switch (t) {
        case Tipo::nulo:
            return "null";
        case Tipo::booleano:
            return "boolean";
        case Tipo::numero:
            return "number";
        case Tipo::texto:
            return "string";
        case Tipo::lista:
            return "array";
        case Tipo::objeto:
            return "object";
    }
    return "value";
}

// Reads the fields of one record; `posicoes` says whether the values know where they stood in
// a text, so that a fault can say where.
class LeitorRegistro {
  public:
    explicit LeitorRegistro(bool posicoes) : posicoes_(posicoes) {}

    Resultado<Instalado> ler(const ValorJson& v) {
        if (v.tipo == Tipo::objeto) return ler_objeto(v);
        if (v.tipo == Tipo::lista) return ler_lista(v);
        return falha("invalid type: " + std::string(nome_tipo(v.tipo)) +
                     ", expected an object or an array" + onde(v));
    }

  private:
    Resultado<Instalado> ler_objeto(const ValorJson& v) {
        std::array<bool, campos.size()> visto{};
        for (const auto& [nome, valor] : v.membros) {
            for (std::size_t c = 0; c < campos.size(); ++c) {
                if (nome != campos[c]) continue;
                if (visto[c]) return falha("duplicate field `" + nome + "`" + onde(valor));
                visto[c] = true;
                if (auto erro = atribuir(c, valor)) return falha(std::move(*erro));
            }
        }
        for (std::size_t c = 0; c < 2; ++c)
            if (!visto[c]) return falha("missing field `" + std::string(campos[c]) + "`" + onde(v));
        return std::move(registro_);
    }

    Resultado<Instalado> ler_lista(const ValorJson& v) {
        if (v.itens.size() < 2 || v.itens.size() > 4)
            return falha("invalid length " + std::to_string(v.itens.size()) +
                         ", expected 2 to 4 values" + onde(v));
        for (std::size_t c = 0; c < v.itens.size(); ++c)
            if (auto erro = atribuir(c, v.itens[c])) return falha(std::move(*erro));
        return std::move(registro_);
    }

    std::optional<std::string> atribuir(std::size_t campo, const ValorJson& v) {
        switch (campo) {
            case 0:
            case 1:
                if (v.tipo != Tipo::texto) return tipo_errado(campo, v, "a string");
                (campo == 0 ? registro_.versao : registro_.exe) = v.texto;
                return std::nullopt;
            case 2:
                if (v.tipo == Tipo::nulo) return std::nullopt;
                if (v.tipo != Tipo::texto) return tipo_errado(campo, v, "a string or null");
                registro_.anterior = v.texto;
                return std::nullopt;
            default:
                if (v.tipo != Tipo::booleano) return tipo_errado(campo, v, "a boolean");
                registro_.fixada = v.booleano;
                return std::nullopt;
        }
    }

    std::string tipo_errado(std::size_t campo, const ValorJson& v, std::string_view esperado) {
        return "invalid type: " + std::string(nome_tipo(v.tipo)) + ", expected " +
               std::string(esperado) + " for `" + std::string(campos[campo]) + "`" + onde(v);
    }

    std::string onde(const ValorJson& v) const {
        if (!posicoes_) return "";
        return " at line " + std::to_string(v.linha) + ", column " + std::to_string(v.coluna);
    }

    bool posicoes_;
    Instalado registro_;
};

Tipo tipo_de(const nlohmann::json& j) {
    if (j.is_null()) return Tipo::nulo;
    if (j.is_boolean()) return Tipo::booleano;
    if (j.is_number()) return Tipo::numero;
    if (j.is_string()) return Tipo::texto;
    if (j.is_array()) return Tipo::lista;
    if (j.is_object()) return Tipo::objeto;
    return Tipo::nulo;
}

// Only the value itself and its direct members matter to the record: deeper levels stay out.
ValorJson raso(const nlohmann::json& j, bool com_membros) {
    ValorJson v;
    v.tipo = tipo_de(j);
    if (j.is_boolean()) v.booleano = j.get<bool>();
    if (j.is_string()) v.texto = j.get<std::string>();
    if (!com_membros) return v;
    if (j.is_array()) {
        for (const auto& item : j)
            v.itens.push_back(raso(item, false));
    } else if (j.is_object()) {
        for (const auto& [nome, item] : j.items())
            v.membros.emplace_back(nome, raso(item, false));
    }
    return v;
}

}  // namespace

Resultado<Instalado> instalado_de_texto(std::string_view texto) {
    const auto valor = ler_json_estrito(texto, profundidade_maxima);
    if (!valor) return falha(valor.error());
    return LeitorRegistro(true).ler(*valor);
}

Resultado<Instalado> instalado_de_valor(const nlohmann::json& valor) {
    return LeitorRegistro(false).ler(raso(valor, true));
}

}  // namespace nuvra
