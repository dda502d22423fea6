#include <sodium.h>

#include <algorithm>
#include <array>
#include <optional>

#include "comum/base64.h"
#include "comum/catalogo.h"
#include "comum/texto.h"
#include "plataforma/sha512.h"

namespace nuvra {

namespace {

using Ponto = std::array<unsigned char, crypto_core_ed25519_BYTES>;

const unsigned char* bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The group order L, little-endian.
constexpr std::array<unsigned char, 32> ordem_grupo = {
    0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};

// S below L: otherwise S and S + L would both sign the same message.
bool escalar_canonico(std::string_view s) {
    for (std::size_t i = ordem_grupo.size(); i-- > 0;) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b != ordem_grupo[i]) return b < ordem_grupo[i];
    }
    return false;
}

// h = SHA-512(R ‖ A ‖ prefix ‖ manifest) mod L. The platform's digest is quicker on megabytes
// than libsodium's portable one, and the pieces are fed where they lie, with no joined copy.
std::optional<std::array<unsigned char, crypto_core_ed25519_SCALARBYTES>> desafio(
    std::string_view r, std::string_view a, std::string_view prefixo, std::string_view manifesto) {
    plataforma::Sha512 h;
    for (const std::string_view parte : {r, a, prefixo, manifesto})
        h.acrescentar(parte);
    auto resumo = h.terminar();
    if (!resumo) return std::nullopt;
    std::array<unsigned char, crypto_core_ed25519_SCALARBYTES> reduzido;
    crypto_core_ed25519_scalar_reduce(reduzido.data(), resumo->data());
    return reduzido;
}

}  // namespace

// Takes what crypto_sign_verify_detached takes for a key in the prime-order subgroup (a real
// key always is; one with a small-order part is refused here): S canonical, R canonical and not
// of small order, R = [S]B − [h]A. Asking R to lie in that subgroup too turns nothing away, as
// [S]B − [h]A always does. libsodium's noclamp products refuse a zero scalar, so S = 0 or
// h ≡ 0 (mod L) fail here where its verify could pass: an honest signer meets either with odds
// of about 2⁻²⁵², and a forger gains nothing from a refusal.
bool verificar_assinatura(std::string_view chave, std::string_view prefixo,
                          std::string_view manifesto, std::string_view assinatura) {
    if (!iniciar_sodio()) return false;
    const auto a = decodificar_base64url(aparar_espaco_unicode(chave));
    const auto rs = decodificar_base64url(aparar_espaco_unicode(assinatura));
    if (!a || a->size() != crypto_sign_PUBLICKEYBYTES) return false;
    if (!rs || rs->size() != crypto_sign_BYTES) return false;
    const std::string_view r = std::string_view(*rs).substr(0, 32);
    const std::string_view s = std::string_view(*rs).substr(32);
    if (!escalar_canonico(s) || crypto_core_ed25519_is_valid_point(bytes(r)) != 1 ||
        crypto_core_ed25519_is_valid_point(bytes(*a)) != 1)
        return false;
    const auto h = desafio(r, *a, prefixo, manifesto);
    if (!h) return false;
    Ponto sb, ha, esperado;
    if (crypto_scalarmult_ed25519_base_noclamp(sb.data(), bytes(s)) != 0 ||
        crypto_scalarmult_ed25519_noclamp(ha.data(), h->data(), bytes(*a)) != 0 ||
        crypto_core_ed25519_sub(esperado.data(), sb.data(), ha.data()) != 0)
        return false;
    return std::equal(esperado.begin(), esperado.end(), bytes(r));
}

}  // namespace nuvra
