#include "comum/sha256.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstddef>

namespace nuvra {

namespace {

std::string em_hex(const unsigned char* resumo, unsigned int tamanho) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string texto;
    texto.reserve(2 * tamanho);
    for (unsigned int i = 0; i < tamanho; ++i) {
        texto.push_back(hex[resumo[i] >> 4]);
        texto.push_back(hex[resumo[i] & 0x0F]);
    }
    return texto;
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
    unsigned char resumo[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    EVP_Digest(bytes.data(), bytes.size(), resumo, &tamanho, EVP_sha256(), nullptr);
    return em_hex(resumo, tamanho);
}

struct Sha256::Estado {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~Estado() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : estado_(std::make_unique<Estado>()) {
    EVP_DigestInit_ex(estado_->ctx, EVP_sha256(), nullptr);
}

Sha256::~Sha256() = default;

void Sha256::acrescentar(std::string_view bytes) {
    EVP_DigestUpdate(estado_->ctx, bytes.data(), bytes.size());
}

std::string Sha256::hex() {
    unsigned char resumo[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    EVP_DigestFinal_ex(estado_->ctx, resumo, &tamanho);
    return em_hex(resumo, tamanho);
}

bool digest_confere(std::string_view calculado, std::string_view esperado) {
    const auto minuscula = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    };
    return std::ranges::equal(calculado, esperado,
                              [&](char a, char b) { return minuscula(a) == minuscula(b); });
}

}  // namespace nuvra
