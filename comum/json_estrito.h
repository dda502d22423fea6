// One strict JSON reading layer for every reader with exact rules: duplicate names are kept
// (each reader decides), depth is bounded, numbers keep their original text, a number beyond
// double range and a leading byte-order mark are refused, and every value knows its position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comum/resultado.h"

namespace nuvra {

struct ValorJson {
    enum class Tipo { nulo, booleano, numero, texto, lista, objeto };
    // How the number was written: a non-negative integer, a negative integer (or -0), or with
    // a fraction or exponent (also integers too large for 64 bits).
    enum class Numero { sem_sinal, com_sinal, fracao };

    Tipo tipo = Tipo::nulo;
    bool booleano = false;
    Numero numero = Numero::sem_sinal;
    std::uint64_t sem_sinal = 0;
    std::int64_t com_sinal = 0;
    double real = 0;
    std::string texto;  // a string's value, or a number's original text
    std::vector<ValorJson> itens;
    std::vector<std::pair<std::string, ValorJson>> membros;  // in order, duplicates kept
    std::size_t linha = 1, coluna = 1;                       // where the value begins
};

// Reads exactly one JSON value with only JSON white space around it. `profundidade_maxima` is
// the deepest nesting of arrays and objects accepted, the outermost counting as 1.
// The failure text is the reader's description, with line and column.
[[nodiscard]] Resultado<ValorJson> ler_json_estrito(std::string_view texto,
                                                    std::size_t profundidade_maxima);

}  // namespace nuvra
