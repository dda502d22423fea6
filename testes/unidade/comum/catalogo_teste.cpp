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
#include "comum/catalogo_etapas.h"
#include "comum/configuracao.h"
#include "ferramentas/chaves-dev/assinar.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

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
    const auto apps = verificar_catalogo(mensagem_catalogo(m), *a);
    ASSERT_TRUE(apps) << apps.error();
    EXPECT_EQ(apps->at(0).id, "editor");
}

// The signature is checked first and its text wins whatever the manifest holds; only a signed
// manifest is read, and then its own faults come out in the reading's order.
TEST(Catalogo, AssinaturaAntesDaLeitura) {
    const std::string semente = ler_arquivo(NUVRA_RAIZ "/ferramentas/chaves-dev/catalogo.chave");
    const std::string bom = R"({"apps":[["editor","Editor","",0,"1.0","u","ab",1,"e.exe"]]})";
    const std::string invalido = R"({"apps":[["Editor","Editor","",0,"1.0","u","ab",1,"e"]]})";
    const std::string torto = R"({"apps":null})";
    const auto a = [&](const std::string& m) {
        return *dev::assinar_catalogo(semente, config::prefixo_catalogo, m);
    };
    const std::string sem(texto_sem_assinatura), formato(texto_formato_inesperado),
        dados(texto_dados_invalidos);
    const struct {
        std::string mensagem, assinatura, erro;
    } casos[] = {
        {mensagem_catalogo(bom), a(bom), ""},
        {mensagem_catalogo(bom + " "), a(bom), sem},
        {mensagem_catalogo(bom), "", sem},
        {mensagem_catalogo(invalido), a(invalido), dados},
        {mensagem_catalogo(torto), a(torto), formato},
        {mensagem_catalogo(""), a(""), formato},
        {mensagem_catalogo(invalido), a(bom), sem},
        {mensagem_catalogo(torto), a(bom), sem},
        {mensagem_catalogo("{\"apps\": ["), "x", sem},
        // Signed as it stands, with another prefix in front instead of ours.
        {mensagem_catalogo("nuvra-dorvi-v2" + bom),
         *dev::assinar_catalogo(semente, "", "nuvra-dorvi-v2" + bom), sem},
        // A message without the prefix is refused even when the key signed it so.
        {bom, *dev::assinar_catalogo(semente, "", bom), sem},
    };
    for (const auto& c : casos) {
        const auto r = verificar_catalogo(c.mensagem, c.assinatura);
        if (c.erro.empty()) {
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(r->size(), 1u);
        } else {
            EXPECT_EQ(r, falha(c.erro)) << c.mensagem;
        }
    }
}

#ifndef _WIN32
long faltas_de_pagina() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_minflt;
}

// Nothing of an unsigned manifest is read: one of 60 MiB whose first entry is short touches no
// fresh memory before its verdict (a reading beside the check once committed hundreds of MiB,
// sized from that first entry). Counted with getrusage, which Windows lacks.
TEST(Catalogo, SemAssinaturaNadaELido) {
    const std::string entrada = R"(["a","A","",0,"1","u","s",0,"e"])";
    std::string m = "{\"apps\":[" + entrada;
    const std::string longa = ",{\"id\":\"a\",\"nome\":\"" + std::string(400, 'x') +
                              R"(","versao":"1","url":"u","sha256":"s","exe":"e"})";
    m.reserve((60u << 20) + longa.size() + 2);
    while (m.size() < (60u << 20))
        m += longa;
    m += "]}";
    const std::string mensagem = mensagem_catalogo(std::move(m));
    // A real signature of another manifest: the check reads the whole message.
    const std::string semente = ler_arquivo(NUVRA_RAIZ "/ferramentas/chaves-dev/catalogo.chave");
    const auto outra = dev::assinar_catalogo(semente, config::prefixo_catalogo, "{\"apps\":[]}");
    ASSERT_TRUE(outra);
    const long antes = faltas_de_pagina();
    EXPECT_EQ(verificar_catalogo(mensagem, *outra), falha(std::string(texto_sem_assinatura)));
    // 16 MiB of 4 KiB pages, far below any reading of 60 MiB.
    EXPECT_LT(faltas_de_pagina() - antes, 4096);
}
#endif

}  // namespace
}  // namespace nuvra
