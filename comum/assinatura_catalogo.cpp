#include <sodium.h>

#include "comum/base64.h"
#include "comum/catalogo.h"
#include "comum/configuracao.h"
#include "comum/texto.h"
#include "plataforma/paginas.h"

namespace nuvra {

namespace {

// The check over a message already laid out as prefix ‖ manifest in one buffer.
bool verificar_mensagem(std::string_view chave, std::string_view mensagem,
                        std::string_view assinatura) {
    if (!iniciar_sodio()) return false;
    const auto a = decodificar_base64url(aparar_espaco_unicode(chave));
    const auto rs = decodificar_base64url(aparar_espaco_unicode(assinatura));
    if (!a || a->size() != crypto_sign_PUBLICKEYBYTES) return false;
    if (!rs || rs->size() != crypto_sign_BYTES) return false;
    // libsodium's check is the strict one: S below L, R and A decodable and not of small order.
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(rs->data()),
                                       reinterpret_cast<const unsigned char*>(mensagem.data()),
                                       mensagem.size(),
                                       reinterpret_cast<const unsigned char*>(a->data())) == 0;
}

}  // namespace

// The check needs the message in one piece.
bool verificar_assinatura(std::string_view chave, std::string_view prefixo,
                          std::string_view manifesto, std::string_view assinatura) {
    std::string mensagem;
    mensagem.reserve(prefixo.size() + manifesto.size());
    plataforma::preparar_escrita(mensagem.data(), mensagem.capacity());
    mensagem.append(prefixo).append(manifesto);
    return verificar_mensagem(chave, mensagem, assinatura);
}

}  // namespace nuvra
