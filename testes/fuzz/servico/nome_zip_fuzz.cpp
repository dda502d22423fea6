// Whatever the name, an accepted path stays below the top folder; and any bytes given as an
// archive are walked without reading outside them.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "servico/src/nome_zip.h"
#include "servico/src/zip_leitor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view nome(reinterpret_cast<const char*>(dados), tamanho);
    using nuvra::servico::RegrasNomes;
    for (const auto regras : {RegrasNomes::posix, RegrasNomes::windows}) {
        auto c = nuvra::servico::caminho_da_entrada(nome, regras);
        if (!c) continue;
        if (c->relativo.is_absolute() || c->relativo.has_root_name()) std::abort();
        for (const auto& parte : c->relativo)
            if (parte == ".." || parte == "." || parte.empty()) std::abort();
        if (!nuvra::servico::dentro_de("/s", c->relativo)) std::abort();
    }
    (void)nuvra::servico::LeitorZip::abrir(nome);
    return 0;
}
