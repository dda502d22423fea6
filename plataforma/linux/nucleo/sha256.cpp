#include "plataforma/sha256.h"

#include <openssl/evp.h>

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

}  // namespace nuvra::plataforma
