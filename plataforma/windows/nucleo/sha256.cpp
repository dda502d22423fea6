#include "plataforma/sha256.h"

#include <windows.h>
// windows.h first: bcrypt.h relies on its types.
#include <bcrypt.h>

#include <algorithm>

namespace nuvra::plataforma {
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

std::optional<std::array<unsigned char, 32>> sha256(std::string_view bytes) {
    const BCRYPT_ALG_HANDLE alg = provedor();
    if (!alg) return std::nullopt;
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!BCRYPT_SUCCESS(BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0)))
        return std::nullopt;
    // Packages reach 4 GiB; one call takes at most a ULONG of bytes.
    bool certo = true;
    for (std::size_t feito = 0; certo && feito < bytes.size();) {
        const ULONG parte =
            static_cast<ULONG>(std::min<std::size_t>(bytes.size() - feito, 1U << 30));
        auto* dados = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + feito));
        certo = BCRYPT_SUCCESS(BCryptHashData(hash, dados, parte, 0));
        feito += parte;
    }
    std::array<unsigned char, 32> resumo;
    certo = certo && BCRYPT_SUCCESS(BCryptFinishHash(hash, resumo.data(), resumo.size(), 0));
    BCryptDestroyHash(hash);
    if (!certo) return std::nullopt;
    return resumo;
}

}  // namespace nuvra::plataforma
