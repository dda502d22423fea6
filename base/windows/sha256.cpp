#include "base/sha256.h"

#include <windows.h>
// windows.h first: bcrypt.h relies on its types.
#include <bcrypt.h>

#include <algorithm>

namespace nuvra {
namespace {

// Opened once for the process: opening a provider is the costly part.
BCRYPT_ALG_HANDLE provedor() {
    static const BCRYPT_ALG_HANDLE alg = [] {
        BCRYPT_ALG_HANDLE h = nullptr;
        if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
            return BCRYPT_ALG_HANDLE{};
        return h;
    }();
    return alg;
}

}  // namespace

struct Sha256::Estado {
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool certo = false;
    Estado() {
        const BCRYPT_ALG_HANDLE alg = provedor();
        certo = alg && BCRYPT_SUCCESS(BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0));
    }
    Estado(const Estado&) = delete;
    Estado& operator=(const Estado&) = delete;
    ~Estado() {
        if (hash) BCryptDestroyHash(hash);
    }
};

Sha256::Sha256() : estado_(std::make_unique<Estado>()) {}

Sha256::~Sha256() = default;

void Sha256::acrescentar(std::string_view bytes) {
    // Packages reach 4 GiB; one call takes at most a ULONG of bytes.
    for (std::size_t feito = 0; estado_->certo && feito < bytes.size();) {
        const ULONG parte =
            static_cast<ULONG>(std::min<std::size_t>(bytes.size() - feito, 1U << 30));
        auto* dados = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + feito));
        estado_->certo = BCRYPT_SUCCESS(BCryptHashData(estado_->hash, dados, parte, 0));
        feito += parte;
    }
}

std::optional<std::array<unsigned char, 32>> Sha256::terminar() {
    std::array<unsigned char, 32> resumo;
    const bool certo = estado_->certo && BCRYPT_SUCCESS(BCryptFinishHash(
                                             estado_->hash, resumo.data(), resumo.size(), 0));
    // A finished hash object takes no more data.
    estado_->certo = false;
    if (!certo) return std::nullopt;
    return resumo;
}

}  // namespace nuvra
