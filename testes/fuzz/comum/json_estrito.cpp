// The strict reading against the library's own plain parse on arbitrary bytes: what the strict
// reading accepts, the plain parse accepts with the same values (the last of a repeated name
// counting there); what only the plain parse accepts breaks one of the strict rules (a leading
// byte-order mark, a NUL byte, nesting deeper than the bound). Every fault says where it is.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "comum/json_estrito.h"

namespace {

constexpr std::size_t profundidade = 8;

using Tipo = nuvra::ValorJson::Tipo;
using Numero = nuvra::ValorJson::Numero;

bool igual(const nuvra::ValorJson& v, const nlohmann::json& j) {
    switch (v.tipo) {
        case Tipo::nulo:
            return j.is_null();
        case Tipo::booleano:
            return j.is_boolean() && j.get<bool>() == v.booleano;
        case Tipo::texto:
            return j.is_string() && j.get_ref<const std::string&>() == v.texto;
        case Tipo::numero:
            switch (v.numero) {
                case Numero::sem_sinal:
                    return j.is_number_unsigned() && j.get<std::uint64_t>() == v.sem_sinal;
                case Numero::com_sinal:
                    return j.is_number_integer() && !j.is_number_unsigned() &&
                           j.get<std::int64_t>() == v.com_sinal;
                case Numero::fracao:
                    return j.is_number_float() && j.get<double>() == v.real;
            }
            return false;
        case Tipo::lista:
            if (!j.is_array() || j.size() != v.itens.size()) return false;
            for (std::size_t i = 0; i < v.itens.size(); ++i)
                if (!igual(v.itens[i], j[i])) return false;
            return true;
        case Tipo::objeto: {
            if (!j.is_object()) return false;
            std::size_t distintos = 0;
            for (std::size_t i = 0; i < v.membros.size(); ++i) {
                const auto& [nome, valor] = v.membros[i];
                bool ultimo = true;
                for (std::size_t k = i + 1; k < v.membros.size(); ++k)
                    ultimo = ultimo && v.membros[k].first != nome;
                if (!ultimo) continue;
                ++distintos;
                if (!j.contains(nome) || !igual(valor, j.at(nome))) return false;
            }
            return distintos == j.size();
        }
    }
    return false;
}

std::size_t profundidade_de(const nlohmann::json& j) {
    std::size_t maior = 0;
    if (j.is_structured())
        for (const auto& item : j)
            maior = std::max(maior, profundidade_de(item));
    return j.is_structured() ? maior + 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
    const auto estrito = nuvra::ler_json_estrito(texto, profundidade);
    const auto plano = nlohmann::json::parse(texto, nullptr, false);
    if (estrito) {
        if (plano.is_discarded() || !igual(*estrito, plano)) std::abort();
        return 0;
    }
    if (estrito.error().find(" at line ") == std::string::npos) std::abort();
    if (!plano.is_discarded() && !texto.starts_with("\xEF\xBB\xBF") &&
        texto.find('\0') == std::string_view::npos && profundidade_de(plano) <= profundidade)
        std::abort();
    return 0;
}
