// Verification of a setup program's minisign signature (prehashed signatures only).
#pragma once

#include <string_view>

#include "comum/resultado.h"

namespace nuvra {

inline constexpr std::string_view texto_chave_atualizador_invalida = "Chave do updater inválida.";
inline constexpr std::string_view texto_assinatura_formato_invalido =
    "Assinatura em formato inválido.";
inline constexpr std::string_view texto_instalador_sem_assinatura =
    "O instalador não tem a assinatura da Nuvra.";

// `assinatura`: base64 of the whole signature file; `chave`: base64 of the public-key file.
Resultado<void> verificar_instalador(std::string_view bytes, std::string_view assinatura,
                                     std::string_view chave);

}  // namespace nuvra
