// The atual.json reader on arbitrary bytes: it never crashes, and a record it accepts survives
// being written in the six-line form and read again.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/texto.h"
#include "comum/instalado.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
    const auto registro = nuvra::instalado_de_texto(texto);
    if (!registro) {
        if (registro.error().empty()) std::abort();
        return 0;
    }
    if (!nuvra::utf8_valido(registro->versao) || !nuvra::utf8_valido(registro->exe)) std::abort();
    const auto de_novo = nuvra::instalado_de_texto(nuvra::texto_atual_json(*registro));
    if (!de_novo || *de_novo != *registro) std::abort();
    return 0;
}
