// Verification of a setup program's minisign signature (prehashed signatures only).
#pragma once

#include <sodium.h>

#include <string>
#include <string_view>

#include "base/resultado.h"

namespace nuvra {

inline constexpr std::string_view texto_chave_atualizador_invalida = "Chave do updater inválida.";
inline constexpr std::string_view texto_assinatura_formato_invalido =
    "Assinatura em formato inválido.";
inline constexpr std::string_view texto_instalador_sem_assinatura =
    "O instalador não tem a assinatura da Nuvra.";

// `assinatura`: base64 of the whole signature file; `chave`: base64 of the public-key file.
[[nodiscard]] Resultado<void> verificar_instalador(std::string_view bytes,
                                                   std::string_view assinatura,
                                                   std::string_view chave);

// The BLAKE2b-512 digest that a prehashed signature covers, fed in parts, so that a file is
// checked without being held whole in memory.
class ResumoInstalador {
  public:
    ResumoInstalador();
    void acrescentar(std::string_view bytes);
    // The 64-byte digest; the object is spent.
    std::string terminar();

  private:
    crypto_generichash_state estado_;
};

// The same check as verificar_instalador, on the digest ResumoInstalador gave.
[[nodiscard]] Resultado<void> verificar_resumo_instalador(std::string_view resumo,
                                                          std::string_view assinatura,
                                                          std::string_view chave);

}  // namespace nuvra
