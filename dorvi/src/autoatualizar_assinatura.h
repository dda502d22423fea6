// The app's check of a downloaded setup program: the same minisign rules as the service,
// reported with the updater's own texts for a wrong key and a failed signature.
#pragma once

#include <string_view>

#include "base/resultado.h"

namespace nuvra::dorvi {

inline constexpr std::string_view texto_verificacao_falhou = "The signature verification failed";
inline constexpr std::string_view texto_outra_chave =
    "The signature was created with a different key than the one provided";

[[nodiscard]] Resultado<void> verificar_setup(std::string_view bytes, std::string_view assinatura,
                                              std::string_view chave);

}  // namespace nuvra::dorvi
