#include "plataforma/resumo.h"

// The plain digest functions: the generic interface looks its algorithm up among the loaded
// providers, and setting those up costs a fresh process about 2 ms on its first digest, a third
// of the catalogue's signature check. They are the same code once running.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include "plataforma/sha256.h"

namespace nuvra::plataforma {

namespace {

template <Algoritmo A>
struct Funcoes;

template <>
struct Funcoes<Algoritmo::sha256> {
    using Contexto = SHA256_CTX;
    static constexpr auto iniciar = SHA256_Init;
    static constexpr auto acrescentar = SHA256_Update;
    static constexpr auto terminar = SHA256_Final;
};

template <>
struct Funcoes<Algoritmo::sha512> {
    using Contexto = SHA512_CTX;
    static constexpr auto iniciar = SHA512_Init;
    static constexpr auto acrescentar = SHA512_Update;
    static constexpr auto terminar = SHA512_Final;
};

}  // namespace

template <Algoritmo A>
struct Resumo<A>::Estado {
    typename Funcoes<A>::Contexto ctx{};
    bool certo = Funcoes<A>::iniciar(&ctx) == 1;
};

template <Algoritmo A>
Resumo<A>::Resumo() : estado_(std::make_unique<Estado>()) {}

template <Algoritmo A>
Resumo<A>::~Resumo() = default;

template <Algoritmo A>
void Resumo<A>::acrescentar(std::string_view dados) {
    estado_->certo =
        estado_->certo && Funcoes<A>::acrescentar(&estado_->ctx, dados.data(), dados.size()) == 1;
}

template <Algoritmo A>
std::optional<std::array<unsigned char, Resumo<A>::bytes>> Resumo<A>::terminar() {
    std::array<unsigned char, bytes> resumo;
    const bool certo = estado_->certo && Funcoes<A>::terminar(resumo.data(), &estado_->ctx) == 1;
    estado_->certo = false;
    if (!certo) return std::nullopt;
    return resumo;
}

template class Resumo<Algoritmo::sha256>;
template class Resumo<Algoritmo::sha512>;

}  // namespace nuvra::plataforma
