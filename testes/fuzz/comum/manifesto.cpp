// The manifest reader on arbitrary bytes: it never crashes, and what it accepts obeys the rules.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "comum/catalogo.h"
#include "comum/regras.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
    const auto apps = nuvra::ler_manifesto(texto);
    if (apps) {
        for (const auto& app : *apps)
            if (!nuvra::id_valido(app.id) || !nuvra::versao_valida(app.versao) ||
                !nuvra::exe_valido(app.exe))
                std::abort();
    } else if (apps.error() != nuvra::texto_formato_inesperado &&
               apps.error() != nuvra::texto_dados_invalidos) {
        std::abort();
    }
    return 0;
}
