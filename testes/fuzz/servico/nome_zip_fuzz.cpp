// Whatever the name, an accepted path stays below the top folder; and any bytes given as an
// archive are walked without reading outside them.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "servico/src/nome_zip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view nome(reinterpret_cast<const char*>(dados), tamanho);
    if (auto c = nuvra::servico::caminho_da_entrada(nome)) {
        if (c->relativo.is_absolute()) std::abort();
        for (const auto& parte : c->relativo)
            if (parte == ".." || parte == "." || parte.empty()) std::abort();
    }
    (void)nuvra::servico::nomes_brutos(nome);
    return 0;
}
