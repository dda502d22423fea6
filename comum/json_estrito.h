// One strict JSON reading for every reader with exact rules, on the library's event parser:
// duplicate names are reported in order (each reader decides), depth is bounded, numbers keep
// their original text, a number beyond double range, a leading byte-order mark, malformed UTF-8
// and any NUL byte are refused. A reader of a large text takes the values as they come, straight
// into its own records; ler_json_estrito gathers them into a tree for the small ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/resultado.h"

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

// One value as the reading meets it: a scalar whole, a list or an object only its opening.
struct ValorLido {
    ValorJson::Tipo tipo = ValorJson::Tipo::nulo;
    bool booleano = false;
    ValorJson::Numero numero = ValorJson::Numero::sem_sinal;
    std::uint64_t sem_sinal = 0;
    std::int64_t com_sinal = 0;
    double real = 0;               // a number's value as a double, for every form
    std::string* texto = nullptr;  // a string's value (the reader may take it), a number's text
    std::size_t inicio = 0;        // the byte where the value begins
};

// What a reader does with the values, in the order of the text. Returning false ends the
// reading there, as a refusal of the reader's own.
class EventosJson {
  public:
    virtual bool valor(ValorLido& v) = 0;
    // A member's name, before its value.
    virtual bool nome(std::string& nome) = 0;
    // The innermost open list or object ends.
    virtual bool fim() = 0;

  protected:
    ~EventosJson() = default;
};

// Reads exactly one JSON value with only JSON white space around it. `profundidade_maxima` is
// the deepest nesting of arrays and objects accepted, the outermost counting as 1. The failure
// text is the reader's description with line and column, or empty when `eventos` refused.
[[nodiscard]] Resultado<void> ler_json_estrito(std::string_view texto,
                                               std::size_t profundidade_maxima,
                                               EventosJson& eventos);

// The same reading gathered into a tree.
[[nodiscard]] Resultado<ValorJson> ler_json_estrito(std::string_view texto,
                                                    std::size_t profundidade_maxima);

}  // namespace nuvra
