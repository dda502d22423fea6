#include "ferramentas/chaves-dev/assinar.h"

#include <sodium.h>

#include "base/texto.h"
#include "comum/base64.h"

namespace nuvra::dev {

Resultado<std::string> assinar_catalogo(std::string_view semente, std::string_view prefixo,
                                        std::string_view manifesto) {
    if (!iniciar_sodio()) return falha("libsodium não iniciou");
    const auto seed = decodificar_base64url(aparar_espaco_unicode(semente));
    if (!seed || seed->size() != crypto_sign_SEEDBYTES)
        return falha("semente inválida: esperados 32 bytes em base64url sem preenchimento");
    unsigned char publica[crypto_sign_PUBLICKEYBYTES];
    unsigned char secreta[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(publica, secreta,
                             reinterpret_cast<const unsigned char*>(seed->data()));
    const std::string mensagem = std::string(prefixo) + std::string(manifesto);
    std::string assinatura(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(assinatura.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(mensagem.data()), mensagem.size(),
                         secreta);
    sodium_memzero(secreta, sizeof secreta);
    return codificar_base64url(assinatura);
}

}  // namespace nuvra::dev
