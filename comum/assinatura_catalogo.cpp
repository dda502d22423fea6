#include <sodium.h>

#include "base/texto.h"
#include "comum/base64.h"
#include "comum/catalogo.h"
#include "comum/catalogo_etapas.h"
#include "comum/configuracao.h"

namespace nuvra {

namespace {

const unsigned char* bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// libsodium's check is the strict one: S below L, R and A canonical and not of small order.
bool verificar_mensagem(std::string_view chave, std::string_view mensagem,
                        std::string_view assinatura) {
    if (!iniciar_sodio()) return false;
    const auto a = decodificar_base64url(aparar_espaco_unicode(chave));
    const auto rs = decodificar_base64url(aparar_espaco_unicode(assinatura));
    if (!a || a->size() != crypto_sign_PUBLICKEYBYTES) return false;
    if (!rs || rs->size() != crypto_sign_BYTES) return false;
    return crypto_sign_verify_detached(bytes(*rs), bytes(mensagem), mensagem.size(), bytes(*a)) ==
           0;
}

}  // namespace

bool verificar_assinatura(std::string_view chave, std::string_view prefixo,
                          std::string_view manifesto, std::string_view assinatura) {
    std::string mensagem;
    mensagem.reserve(prefixo.size() + manifesto.size());
    mensagem.append(prefixo).append(manifesto);
    return verificar_mensagem(chave, mensagem, assinatura);
}

std::string mensagem_catalogo(std::string_view manifesto) {
    std::string mensagem;
    mensagem.reserve(config::prefixo_catalogo.size() + manifesto.size());
    mensagem.append(config::prefixo_catalogo).append(manifesto);
    return mensagem;
}

Resultado<std::vector<AppCatalogo>> verificar_catalogo(std::string_view mensagem,
                                                       std::string_view assinatura) {
    // Nothing of a manifest is read before its signature holds.
    if (!mensagem.starts_with(config::prefixo_catalogo) ||
        !verificar_mensagem(config::chave_catalogo, mensagem, assinatura))
        return falha(std::string(texto_sem_assinatura));
    return ler_manifesto(mensagem.substr(config::prefixo_catalogo.size()));
}

}  // namespace nuvra
