#include "base/sha256.h"

#include <openssl/evp.h>

namespace nuvra {

struct Sha256::Estado {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool certo = ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
    Estado() = default;
    Estado(const Estado&) = delete;
    Estado& operator=(const Estado&) = delete;
    ~Estado() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : estado_(std::make_unique<Estado>()) {}

Sha256::~Sha256() = default;

void Sha256::acrescentar(std::string_view bytes) {
    estado_->certo =
        estado_->certo && EVP_DigestUpdate(estado_->ctx, bytes.data(), bytes.size()) == 1;
}

std::optional<std::array<unsigned char, 32>> Sha256::terminar() {
    std::array<unsigned char, 32> resumo;
    unsigned int tamanho = 0;
    const bool certo = estado_->certo &&
                       EVP_DigestFinal_ex(estado_->ctx, resumo.data(), &tamanho) == 1 &&
                       tamanho == resumo.size();
    // A finished digest takes no more data.
    estado_->certo = false;
    if (!certo) return std::nullopt;
    return resumo;
}

}  // namespace nuvra
