// Any text must give a request or a failure; a request read back from its own reply form must
// be the same request.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "comum/protocolo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
    const auto pedido = nuvra::ler_pedido(texto);
    if (pedido && nuvra::ler_pedido(nuvra::escrever_linha(nuvra::valor_pedido(*pedido))) != pedido)
        std::abort();
    return 0;
}
