#include "plataforma/resumo.h"

#include <openssl/evp.h>

#include "plataforma/sha256.h"

namespace nuvra::plataforma {

std::optional<std::array<unsigned char, 32>> sha256(std::string_view bytes) {
    std::array<unsigned char, 32> resumo;
    unsigned int tamanho = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), resumo.data(), &tamanho, EVP_sha256(), nullptr) !=
            1 ||
        tamanho != resumo.size())
        return std::nullopt;
    return resumo;
}

template <Algoritmo A>
struct Resumo<A>::Estado {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool certo =
        ctx != nullptr &&
        EVP_DigestInit_ex(ctx, A == Algoritmo::sha256 ? EVP_sha256() : EVP_sha512(), nullptr) == 1;
    Estado() = default;
    Estado(const Estado&) = delete;
    Estado& operator=(const Estado&) = delete;
    ~Estado() { EVP_MD_CTX_free(ctx); }
};

template <Algoritmo A>
Resumo<A>::Resumo() : estado_(std::make_unique<Estado>()) {}

template <Algoritmo A>
Resumo<A>::~Resumo() = default;

template <Algoritmo A>
void Resumo<A>::acrescentar(std::string_view dados) {
    estado_->certo =
        estado_->certo && EVP_DigestUpdate(estado_->ctx, dados.data(), dados.size()) == 1;
}

template <Algoritmo A>
std::optional<std::array<unsigned char, Resumo<A>::bytes>> Resumo<A>::terminar() {
    std::array<unsigned char, bytes> resumo;
    unsigned int tamanho = 0;
    const bool certo = estado_->certo &&
                       EVP_DigestFinal_ex(estado_->ctx, resumo.data(), &tamanho) == 1 &&
                       tamanho == resumo.size();
    estado_->certo = false;
    if (!certo) return std::nullopt;
    return resumo;
}

template class Resumo<Algoritmo::sha256>;
template class Resumo<Algoritmo::sha512>;

}  // namespace nuvra::plataforma
