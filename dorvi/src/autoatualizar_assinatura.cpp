#include "dorvi/src/autoatualizar_assinatura.h"

#include <sodium.h>

#include <optional>
#include <string>
#include <vector>

#include "base/texto.h"
#include "comum/minisign.h"

namespace nuvra::dorvi {
namespace {

std::optional<std::string> base64(std::string_view texto) {
    std::string saida(texto.size(), '\0');
    std::size_t tamanho = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(saida.data()), saida.size(),
                          texto.data(), texto.size(), nullptr, &tamanho, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        return std::nullopt;
    }
    saida.resize(tamanho);
    return saida;
}

// The 8-byte key id carried by line 2 of a key or signature file, itself in base64.
std::optional<std::string> id_da_chave(std::string_view arquivo_base64) {
    auto arquivo = base64(aparar_espaco_unicode(arquivo_base64));
    if (!arquivo) return std::nullopt;
    auto fim1 = arquivo->find('\n');
    if (fim1 == std::string::npos) return std::nullopt;
    std::string_view linha2 = std::string_view(*arquivo).substr(fim1 + 1);
    linha2 = linha2.substr(0, linha2.find('\n'));
    if (!linha2.empty() && linha2.back() == '\r') linha2.remove_suffix(1);
    auto registro = base64(linha2);
    if (!registro || registro->size() < 10) return std::nullopt;
    return registro->substr(2, 8);
}

}  // namespace

Resultado<void> verificar_setup(std::string_view bytes, std::string_view assinatura,
                                std::string_view chave) {
    auto r = verificar_instalador(bytes, assinatura, chave);
    if (r || r.error() != texto_instalador_sem_assinatura) return r;
    auto da_assinatura = id_da_chave(assinatura);
    auto da_chave = id_da_chave(chave);
    if (da_assinatura && da_chave && *da_assinatura != *da_chave) {
        return falha(std::string(texto_outra_chave));
    }
    return falha(std::string(texto_verificacao_falhou));
}

}  // namespace nuvra::dorvi
