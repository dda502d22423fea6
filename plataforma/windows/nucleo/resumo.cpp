#include "plataforma/resumo.h"

#include <windows.h>
// windows.h first: bcrypt.h relies on its types.
#include <bcrypt.h>

#include <algorithm>

#include "plataforma/sha256.h"

namespace nuvra::plataforma {
namespace {

// Opened once for the process, one per algorithm: opening a provider is the costly part.
template <Algoritmo A>
BCRYPT_ALG_HANDLE provedor() {
    static const BCRYPT_ALG_HANDLE alg = [] {
        BCRYPT_ALG_HANDLE h = nullptr;
        const wchar_t* nome =
            A == Algoritmo::sha256 ? BCRYPT_SHA256_ALGORITHM : BCRYPT_SHA512_ALGORITHM;
        if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&h, nome, nullptr, 0)))
            return BCRYPT_ALG_HANDLE{};
        return h;
    }();
    return alg;
}

}  // namespace

template <Algoritmo A>
struct Resumo<A>::Estado {
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool certo = false;
    Estado() {
        const BCRYPT_ALG_HANDLE alg = provedor<A>();
        certo = alg && BCRYPT_SUCCESS(BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0));
    }
    Estado(const Estado&) = delete;
    Estado& operator=(const Estado&) = delete;
    ~Estado() {
        if (hash) BCryptDestroyHash(hash);
    }
};

template <Algoritmo A>
Resumo<A>::~Resumo() = default;

template <Algoritmo A>
Resumo<A>::Resumo() : estado_(std::make_unique<Estado>()) {}

template <Algoritmo A>
void Resumo<A>::acrescentar(std::string_view dados) {
    // Packages reach 4 GiB; one call takes at most a ULONG of bytes.
    for (std::size_t feito = 0; estado_->certo && feito < dados.size();) {
        const ULONG parte =
            static_cast<ULONG>(std::min<std::size_t>(dados.size() - feito, 1U << 30));
        auto* p = reinterpret_cast<PUCHAR>(const_cast<char*>(dados.data() + feito));
        estado_->certo = BCRYPT_SUCCESS(BCryptHashData(estado_->hash, p, parte, 0));
        feito += parte;
    }
}

template <Algoritmo A>
std::optional<std::array<unsigned char, Resumo<A>::bytes>> Resumo<A>::terminar() {
    std::array<unsigned char, bytes> resumo;
    const bool certo = estado_->certo && BCRYPT_SUCCESS(BCryptFinishHash(
                                             estado_->hash, resumo.data(), resumo.size(), 0));
    // A finished hash object takes no more data.
    estado_->certo = false;
    if (!certo) return std::nullopt;
    return resumo;
}

template class Resumo<Algoritmo::sha256>;
template class Resumo<Algoritmo::sha512>;

}  // namespace nuvra::plataforma
