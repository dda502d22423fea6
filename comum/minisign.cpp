#include "comum/minisign.h"

#include <sodium.h>

#include <optional>
#include <string>
#include <vector>

#include "base/texto.h"
#include "comum/base64.h"

namespace nuvra {

namespace {

constexpr std::string_view prefixo_comentario = "trusted comment: ";

// Lines end at a line feed, a carriage return before it dropped; a final line feed closes the
// last line rather than opening an empty one.
std::vector<std::string_view> linhas(std::string_view texto) {
    std::vector<std::string_view> resultado;
    while (!texto.empty()) {
        const auto fim = texto.find('\n');
        auto linha = texto.substr(0, fim);
        if (fim != std::string_view::npos && linha.ends_with('\r')) linha.remove_suffix(1);
        resultado.push_back(linha);
        if (fim == std::string_view::npos) break;
        texto.remove_prefix(fim + 1);
    }
    return resultado;
}

// A base64 text of a whole file, decoded into its lines (UTF-8 required).
std::optional<std::vector<std::string>> linhas_de_arquivo(std::string_view b64,
                                                          std::size_t minimo) {
    const auto texto = decodificar_base64(aparar_espaco_unicode(b64));
    if (!texto || !utf8_valido(*texto)) return std::nullopt;
    const auto partes = linhas(*texto);
    if (partes.size() < minimo) return std::nullopt;
    return std::vector<std::string>(partes.begin(), partes.end());
}

struct Chave {
    std::string id;       // 8 bytes
    std::string publica;  // 32 bytes
};

std::optional<Chave> ler_chave(std::string_view chave) {
    const auto partes = linhas_de_arquivo(chave, 2);
    if (!partes) return std::nullopt;
    const auto registro = decodificar_base64((*partes)[1]);
    if (!registro || registro->size() != 42 || (*registro)[0] != 'E' ||
        ((*registro)[1] != 'd' && (*registro)[1] != 'D'))
        return std::nullopt;
    return Chave{registro->substr(2, 8), registro->substr(10, 32)};
}

struct Assinatura {
    std::string algoritmo;  // "ED" prehashed, "Ed" legacy
    std::string id;
    std::string assinatura;
    std::string comentario;
    std::string global;
};

std::optional<Assinatura> ler_assinatura(std::string_view assinatura) {
    const auto partes = linhas_de_arquivo(assinatura, 4);
    if (!partes) return std::nullopt;
    const auto registro = decodificar_base64((*partes)[1]);
    if (!registro || registro->size() != 74) return std::nullopt;
    const auto algoritmo = registro->substr(0, 2);
    if (algoritmo != "Ed" && algoritmo != "ED") return std::nullopt;
    const std::string& linha_comentario = (*partes)[2];
    if (!linha_comentario.starts_with(prefixo_comentario)) return std::nullopt;
    const auto global = decodificar_base64((*partes)[3]);
    if (!global || global->size() != 64) return std::nullopt;
    return Assinatura{algoritmo, registro->substr(2, 8), registro->substr(10, 64),
                      linha_comentario.substr(prefixo_comentario.size()), *global};
}

bool ed25519_confere(std::string_view assinatura, std::string_view mensagem,
                     std::string_view chave) {
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(assinatura.data()),
                                       reinterpret_cast<const unsigned char*>(mensagem.data()),
                                       mensagem.size(),
                                       reinterpret_cast<const unsigned char*>(chave.data())) == 0;
}

}  // namespace

ResumoInstalador::ResumoInstalador() {
    (void)iniciar_sodio();
    crypto_generichash_init(&estado_, nullptr, 0, crypto_generichash_BYTES_MAX);
}

void ResumoInstalador::acrescentar(std::string_view bytes) {
    crypto_generichash_update(&estado_, reinterpret_cast<const unsigned char*>(bytes.data()),
                              bytes.size());
}

std::string ResumoInstalador::terminar() {
    std::string resumo(crypto_generichash_BYTES_MAX, '\0');
    crypto_generichash_final(&estado_, reinterpret_cast<unsigned char*>(resumo.data()),
                             resumo.size());
    return resumo;
}

Resultado<void> verificar_instalador(std::string_view bytes, std::string_view assinatura,
                                     std::string_view chave) {
    ResumoInstalador resumo;
    resumo.acrescentar(bytes);
    return verificar_resumo_instalador(resumo.terminar(), assinatura, chave);
}

Resultado<void> verificar_resumo_instalador(std::string_view resumo, std::string_view assinatura,
                                            std::string_view chave) {
    const auto k = ler_chave(chave);
    if (!k) return falha(std::string(texto_chave_atualizador_invalida));
    const auto s = ler_assinatura(assinatura);
    if (!s) return falha(std::string(texto_assinatura_formato_invalido));
    if (!iniciar_sodio() || s->id != k->id || s->algoritmo != "ED" ||
        !ed25519_confere(s->assinatura, resumo, k->publica) ||
        !ed25519_confere(s->global, s->assinatura + s->comentario, k->publica))
        return falha(std::string(texto_instalador_sem_assinatura));
    return {};
}

}  // namespace nuvra
