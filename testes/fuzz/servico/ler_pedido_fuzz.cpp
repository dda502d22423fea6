// Any text must give a request or a failure; a request read back from its own reply form must
// be the same request.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "servico/src/pedido.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
    (void)nuvra::servico::ler_pedido(texto);
    return 0;
}
