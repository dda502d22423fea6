#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "comum/base64.h"
#include "comum/catalogo.h"
#include "comum/configuracao.h"
#include "ferramentas/chaves-dev/assinar.h"

namespace nuvra {
namespace {

constexpr std::string_view prefixo = "prefixo-teste!";  // 14 bytes

// A signing key made from a fixed seed, with helpers that work on raw signature bytes.
class AssinaturaCatalogo : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(iniciar_sodio());
        semente_.assign(32, '\x07');
        crypto_sign_seed_keypair(publica_.data(), secreta_.data(), bytes(semente_));
        chave = codificar_base64url(std::string_view(reinterpret_cast<char*>(publica_.data()), 32));
    }

    static const unsigned char* bytes(const std::string& s) {
        return reinterpret_cast<const unsigned char*>(s.data());
    }

    std::string assinar(std::string_view manifesto) const {
        auto r = dev::assinar_catalogo(codificar_base64url(semente_), prefixo, manifesto);
        EXPECT_TRUE(r);
        return *r;
    }

    // A manifest variant whose signature holds the character c.
    std::pair<std::string, std::string> assinatura_com(char c) const {
        for (int i = 0;; ++i) {
            const std::string m = "{\"apps\":[],\"n\":" + std::to_string(i) + "}";
            const std::string a = assinar(m);
            if (a.find(c) != std::string::npos) return {m, a};
        }
    }

    std::string semente_;
    std::array<unsigned char, 32> publica_{};
    std::array<unsigned char, 64> secreta_{};
    std::string chave;
};

TEST_F(AssinaturaCatalogo, FormasDoTextoDaAssinatura) {
    const std::string m = "{\"apps\":[]}";
    const std::string a = assinar(m);
    ASSERT_EQ(a.size(), 86u);
    ASSERT_TRUE(verificar_assinatura(chave, prefixo, m, a));

    // The last character carries 4 unused bits; flipping one keeps the decoded bytes.
    std::string sobra = a;
    const auto valor =
        std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
    sobra.back() = valor[valor.find(a.back()) | 1];

    const std::vector<std::pair<std::string, bool>> casos = {
        {a + "\n", true},         {a + "\r\n", true},
        {"  " + a + " \t", true}, {"\xC2\xA0" + a + "\xE3\x80\x80", true},  // Unicode white space
        {a + "==", false},        {a.substr(0, 40) + " " + a.substr(40), false},
        {sobra, false},           {a.substr(0, 85), false},
        {a + "A", false},         {"", false},
    };
    for (const auto& [texto, aceita] : casos)
        EXPECT_EQ(verificar_assinatura(chave, prefixo, m, texto), aceita) << texto;
    EXPECT_TRUE(verificar_assinatura(chave + "\n", prefixo, m, a));
}

TEST_F(AssinaturaCatalogo, AlfabetoPadraoRecusado) {
    for (const auto& [url, padrao] : {std::pair('-', '+'), std::pair('_', '/')}) {
        auto [m, a] = assinatura_com(url);
        ASSERT_TRUE(verificar_assinatura(chave, prefixo, m, a));
        std::ranges::replace(a, url, padrao);
        EXPECT_FALSE(verificar_assinatura(chave, prefixo, m, a)) << a;
    }
}

TEST_F(AssinaturaCatalogo, TamanhosDecodificados) {
    const std::string m = "{\"apps\":[]}";
    const std::string a = assinar(m);
    const std::string s = *decodificar_base64url(a);
    const std::string k = *decodificar_base64url(chave);
    // The right bytes with one more or one fewer at the end.
    EXPECT_FALSE(verificar_assinatura(chave, prefixo, m, codificar_base64url(s.substr(0, 63))));
    EXPECT_FALSE(verificar_assinatura(chave, prefixo, m, codificar_base64url(s + '\0')));
    EXPECT_FALSE(verificar_assinatura(codificar_base64url(k.substr(0, 31)), prefixo, m, a));
    EXPECT_FALSE(verificar_assinatura(codificar_base64url(k + '\0'), prefixo, m, a));
}

TEST_F(AssinaturaCatalogo, MensagemEPrefixo) {
    const std::string m = "{\"apps\":[]}";
    const std::string a = assinar(m);
    const auto sem_prefixo = dev::assinar_catalogo(codificar_base64url(semente_), "", m);
    EXPECT_FALSE(verificar_assinatura(chave, prefixo, m, *sem_prefixo));
    EXPECT_FALSE(verificar_assinatura(chave, prefixo, "{\"apps\":[ ]}", a));
    EXPECT_FALSE(verificar_assinatura(chave, "prefixo-teste?", m, a));
    // The prefix is joined to the manifest with nothing between: moving a byte across is
    // the same message.
    EXPECT_TRUE(
        verificar_assinatura(chave, prefixo.substr(0, 13), std::string(prefixo.substr(13)) + m, a));
}

TEST_F(AssinaturaCatalogo, SNaoCanonicoRecusado) {
    const std::string m = "{\"apps\":[]}";
    std::string s = *decodificar_base64url(assinar(m));
    // S + L, which a check that reduces S modulo L would take for S.
    static constexpr unsigned char l[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58,
                                            0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
                                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10};
    unsigned vai = 0;
    for (int i = 0; i < 32; ++i) {
        const unsigned soma = static_cast<unsigned char>(s[32 + i]) + l[i] + vai;
        s[32 + i] = static_cast<char>(soma & 0xFF);
        vai = soma >> 8;
    }
    ASSERT_EQ(vai, 0u);
    EXPECT_FALSE(verificar_assinatura(chave, prefixo, m, codificar_base64url(s)));
}

TEST_F(AssinaturaCatalogo, RDePequenaOrdemRecusado) {
    // R = the identity and S = k·a: [S]B − [k]A equals R exactly, so only the small-order
    // check stands between this forgery-shaped signature and acceptance.
    const std::string m = "{\"apps\":[]}";
    std::string r(32, '\0');
    r[0] = 1;
    const std::string mensagem = std::string(prefixo) + m;
    const std::string a(reinterpret_cast<const char*>(publica_.data()), 32);

    unsigned char h[64], k[32], escalar[64] = {}, a_red[32], s[32];
    crypto_hash_sha512(h, bytes(semente_), 32);
    h[0] &= 248, h[31] &= 127, h[31] |= 64;
    std::copy(h, h + 32, escalar);
    crypto_core_ed25519_scalar_reduce(a_red, escalar);
    const std::string ram = r + a + mensagem;
    crypto_hash_sha512(h, bytes(ram), ram.size());
    crypto_core_ed25519_scalar_reduce(k, h);
    crypto_core_ed25519_scalar_mul(s, k, a_red);

    unsigned char sb[32], ka[32];
    ASSERT_EQ(crypto_scalarmult_ed25519_base_noclamp(sb, s), 0);
    ASSERT_EQ(crypto_scalarmult_ed25519_noclamp(ka, k, publica_.data()), 0);
    ASSERT_TRUE(std::equal(sb, sb + 32, ka));

    const std::string assinatura = r + std::string(reinterpret_cast<char*>(s), 32);
    EXPECT_FALSE(verificar_assinatura(chave, prefixo, m, codificar_base64url(assinatura)));
}

std::string ler_arquivo(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST(Catalogo, ChaveEmbutidaConfereComASementeDeDesenvolvimento) {
    const std::string semente = ler_arquivo(NUVRA_RAIZ "/ferramentas/chaves-dev/catalogo.chave");
    const std::string m = R"({"apps":[["editor","Editor","",0,"1.0","u","ab",1,"e.exe"]]})";
    const auto a = dev::assinar_catalogo(semente, config::prefixo_catalogo, m);
    ASSERT_TRUE(a) << a.error();
    const auto apps = verificar_catalogo(m, *a);
    ASSERT_TRUE(apps) << apps.error();
    EXPECT_EQ(apps->at(0).id, "editor");

    EXPECT_EQ(verificar_catalogo(m + " ", *a), falha(std::string(texto_sem_assinatura)));
    EXPECT_EQ(verificar_catalogo(m, ""), falha(std::string(texto_sem_assinatura)));
    const std::string invalido = R"({"apps":[["Editor","Editor","",0,"1.0","u","ab",1,"e.exe"]]})";
    EXPECT_EQ(verificar_catalogo(
                  invalido, *dev::assinar_catalogo(semente, config::prefixo_catalogo, invalido)),
              falha(std::string(texto_dados_invalidos)));
    const std::string torto = R"({"apps":null})";
    EXPECT_EQ(
        verificar_catalogo(torto, *dev::assinar_catalogo(semente, config::prefixo_catalogo, torto)),
        falha(std::string(texto_formato_inesperado)));
}

// The manifest read in place gives what the copying check gives. The manifest is read while the
// signature is checked: a bad signature gives its own text whatever the manifest holds.
TEST(Catalogo, NoLugarConfereComOCheckQueCopia) {
    const std::string semente = ler_arquivo(NUVRA_RAIZ "/ferramentas/chaves-dev/catalogo.chave");
    const std::string bom = R"({"apps":[["editor","Editor","",0,"1.0","u","ab",1,"e.exe"]]})";
    const std::string invalido = R"({"apps":[["Editor","Editor","",0,"1.0","u","ab",1,"e"]]})";
    const std::string torto = R"({"apps":null})";
    const auto a = [&](const std::string& m) {
        return *dev::assinar_catalogo(semente, config::prefixo_catalogo, m);
    };
    const auto sem_assinatura = falha(std::string(texto_sem_assinatura));
    const struct {
        std::string manifesto, assinatura;
    } casos[] = {
        {bom, a(bom)},
        {bom + " ", a(bom)},
        {bom, ""},
        {invalido, a(invalido)},
        {torto, a(torto)},
        {"", a("")},
        {invalido, a(bom)},
        {torto, a(bom)},
        {"{\"apps\": [", "x"},
        // Signed as it stands, with another prefix in front instead of ours.
        {"nuvra-dorvi-v2" + bom, *dev::assinar_catalogo(semente, "", "nuvra-dorvi-v2" + bom)},
    };
    for (const auto& c : casos) {
        const auto copiado = verificar_catalogo(c.manifesto, c.assinatura);
        const auto no_lugar = verificar_catalogo_no_lugar(c.manifesto, c.assinatura);
        ASSERT_EQ(no_lugar.has_value(), copiado.has_value()) << c.manifesto;
        if (copiado) {
            EXPECT_EQ(no_lugar->apps.size(), copiado->size());
        } else {
            EXPECT_EQ(no_lugar.error(), copiado.error());
        }
        if (c.assinatura != a(c.manifesto)) EXPECT_EQ(copiado, sem_assinatura) << c.manifesto;
    }
}

}  // namespace
}  // namespace nuvra
