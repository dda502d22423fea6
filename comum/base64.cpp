#include "comum/base64.h"

#include <sodium.h>

namespace nuvra {

namespace {

std::optional<std::string> decodificar(std::string_view texto, int variante) {
    std::string bytes(texto.size() / 4 * 3 + 3, '\0');
    std::size_t tamanho = 0;
    // Without b64_end the whole text must decode; with it, a valid prefix would be enough.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(),
                          texto.data(), texto.size(), nullptr, &tamanho, nullptr, variante) != 0)
        return std::nullopt;
    bytes.resize(tamanho);
    return bytes;
}

std::string codificar(std::string_view bytes, int variante) {
    std::string texto(sodium_base64_encoded_len(bytes.size(), variante), '\0');
    sodium_bin2base64(texto.data(), texto.size(),
                      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), variante);
    texto.resize(texto.size() - 1);  // the terminating NUL
    return texto;
}

}  // namespace

std::optional<std::string> decodificar_base64url(std::string_view texto) {
    return decodificar(texto, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

std::optional<std::string> decodificar_base64(std::string_view texto) {
    return decodificar(texto, sodium_base64_VARIANT_ORIGINAL);
}

std::string codificar_base64url(std::string_view bytes) {
    return codificar(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

std::string codificar_base64(std::string_view bytes) {
    return codificar(bytes, sodium_base64_VARIANT_ORIGINAL);
}

bool iniciar_sodio() {
    static const bool pronto = sodium_init() >= 0;
    return pronto;
}

}  // namespace nuvra
