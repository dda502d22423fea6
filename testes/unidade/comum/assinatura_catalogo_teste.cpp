// Signatures made by libsodium over prefix ‖ message, then altered: each alteration is refused,
// and only the signature as made verifies.
#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <string>
#include <vector>

#include "comum/base64.h"
#include "comum/catalogo_etapas.h"

namespace nuvra {
namespace {

struct Par {
    std::string publica, secreta;
};

Par par_de_chaves() {
    Par p{std::string(crypto_sign_PUBLICKEYBYTES, '\0'),
          std::string(crypto_sign_SECRETKEYBYTES, '\0')};
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(p.publica.data()),
                        reinterpret_cast<unsigned char*>(p.secreta.data()));
    return p;
}

const unsigned char* u(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

std::string assinar(const Par& par, std::string_view prefixo, std::string_view m) {
    const std::string mensagem = std::string(prefixo) + std::string(m);
    std::string s(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(s.data()), nullptr, u(mensagem),
                         mensagem.size(), u(par.secreta));
    return s;
}

bool verifica(const std::string& chave, std::string_view prefixo, std::string_view m,
              const std::string& assinatura) {
    return verificar_assinatura(codificar_base64url(chave), prefixo, m,
                                codificar_base64url(assinatura));
}

std::string de_hex(std::string_view hex) {
    std::string b;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        b.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return b;
}

// Every point of small order, then encodings that are not canonical: y ≥ p, and x = 0 given
// with the sign bit set.
std::vector<std::string> pontos_recusados() {
    std::vector<std::string> p;
    for (const char* hex : {
             "0000000000000000000000000000000000000000000000000000000000000000",
             "0000000000000000000000000000000000000000000000000000000000000080",
             "0100000000000000000000000000000000000000000000000000000000000000",
             "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
             "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05",
             "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc85",
             "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a",
             "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac03fa",
             "0100000000000000000000000000000000000000000000000000000000000080",
             "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
         })
        p.push_back(de_hex(hex));
    for (int k = 0; k <= 18; ++k)
        for (const unsigned char sinal : {0x00, 0x80}) {
            std::string y(32, '\xff');
            y[0] = static_cast<char>(0xed + k);
            y[31] = static_cast<char>(0x7f | sinal);
            p.push_back(y);
        }
    return p;
}

// S + n·L, little-endian.
std::string somar_ordem(std::string s, int vezes) {
    static constexpr std::array<unsigned char, 32> l = {
        0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58, 0xd6, 0x9c, 0xf7,
        0xa2, 0xde, 0xf9, 0xde, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
    for (int n = 0; n < vezes; ++n) {
        unsigned vai = 0;
        for (std::size_t i = 0; i < 32; ++i) {
            const unsigned soma = static_cast<unsigned char>(s[i]) + l[i] + vai;
            s[i] = static_cast<char>(soma & 0xFF);
            vai = soma >> 8;
        }
    }
    return s;
}

std::string virar_bit(std::string s, std::size_t bit) {
    s.at(bit / 8) ^= static_cast<char>(1 << (bit % 8));
    return s;
}

TEST(AssinaturaAlterada, Recusada) {
    ASSERT_TRUE(iniciar_sodio());
    const std::string prefixo = "prefixo-teste!";
    const Par par = par_de_chaves(), outro = par_de_chaves();
    std::string grande(300000, '\0');
    randombytes_buf(grande.data(), grande.size());
    for (const std::string& m : {std::string(), std::string("{\"apps\":[]}"), grande}) {
        const std::string a = assinar(par, prefixo, m);
        const std::string r = a.substr(0, 32), s = a.substr(32);
        struct Caso {
            std::string nome, chave, mensagem, assinatura;
        };
        std::vector<Caso> casos = {
            {"S + L", par.publica, m, r + somar_ordem(s, 1)},
            {"S = L", par.publica, m, r + somar_ordem(std::string(32, '\0'), 1)},
            {"S + 2L", par.publica, m, r + somar_ordem(s, 2)},
            {"bits altos de S", par.publica, m, virar_bit(virar_bit(virar_bit(a, 511), 510), 509)},
            {"zeros", par.publica, m, std::string(64, '\0')},
            {"outra chave", outro.publica, m, a},
            {"byte a mais na mensagem", par.publica, m + "x", a},
        };
        for (const std::size_t bit : {0, 77, 254, 255})
            casos.push_back({"bit de R " + std::to_string(bit), par.publica, m, virar_bit(a, bit)});
        for (const std::size_t bit : {256, 333, 500, 508})
            casos.push_back({"bit de S " + std::to_string(bit), par.publica, m, virar_bit(a, bit)});
        if (!m.empty())
            casos.push_back({"bit da mensagem", par.publica, virar_bit(m, 8 * m.size() - 1), a});
        for (const std::string& ponto : pontos_recusados()) {
            casos.push_back({"R = " + codificar_base64url(ponto), par.publica, m, ponto + s});
            casos.push_back({"A = " + codificar_base64url(ponto), ponto, m, a});
        }

        EXPECT_TRUE(verifica(par.publica, prefixo, m, a));
        for (const Caso& c : casos)
            EXPECT_FALSE(verifica(c.chave, prefixo, c.mensagem, c.assinatura)) << c.nome;
    }
}

// Fresh keys, prefixes and messages of every small length, each signed by libsodium and then
// spoiled by one bit somewhere in the signature.
TEST(AssinaturaAlterada, LoteAleatorio) {
    ASSERT_TRUE(iniciar_sodio());
    for (int i = 0; i < 200; ++i) {
        const Par par = par_de_chaves();
        std::string prefixo(randombytes_uniform(20), '\0'), m(randombytes_uniform(2000), '\0');
        randombytes_buf(prefixo.data(), prefixo.size());
        randombytes_buf(m.data(), m.size());
        const std::string a = assinar(par, prefixo, m);
        EXPECT_TRUE(verifica(par.publica, prefixo, m, a)) << i;
        const std::size_t bit = randombytes_uniform(512);
        EXPECT_FALSE(verifica(par.publica, prefixo, m, virar_bit(a, bit))) << i << " bit " << bit;
    }
}

}  // namespace
}  // namespace nuvra
