#include "dorvi/src/catalogo_servidor.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "comum/json_cursor.h"
#include "comum/json_estrito.h"
#include "dorvi/src/http.h"
#include "dorvi/src/servidor.h"
#include "plataforma/memoria.h"
#include "plataforma/paginas.h"

namespace nuvra::dorvi {

namespace {

constexpr std::size_t profundidade_maxima = 127;

// A member's string value; the last of a repeated name counts, as in a plain JSON object.
std::string membro_texto(const ValorJson& envelope, std::string_view nome) {
    std::string texto;
    if (envelope.tipo != ValorJson::Tipo::objeto) return texto;
    for (const auto& [chave, valor] : envelope.membros) {
        if (chave != nome) continue;
        texto = valor.tipo == ValorJson::Tipo::texto ? valor.texto : std::string();
    }
    return texto;
}

// The tree reader's reading, kept for a body the cursor refuses: the texts of its faults are
// the ones users see.
Resultado<CatalogoVerificado> ler_envelope_arvore(std::string_view corpo) {
    auto envelope = ler_json_estrito(corpo, profundidade_maxima);
    if (!envelope) return falha("Failed to read JSON: " + envelope.error());
    CatalogoVerificado catalogo{.manifesto = membro_texto(*envelope, "manifesto"),
                                .assinatura = membro_texto(*envelope, "assinatura")};
    auto apps = verificar_catalogo(catalogo.manifesto, catalogo.assinatura);
    if (!apps) return falha(std::move(apps.error()));
    catalogo.apps = std::move(*apps);
    return catalogo;
}

// The same members in one pass with the cursor, the manifest resolved straight into its own
// buffer. False when the body is not one well-formed JSON value.
bool ler_membros(std::string_view corpo, std::string& manifesto, std::string& assinatura) {
    CursorJson cursor(corpo, profundidade_maxima);
    ValorCursor v;
    if (!cursor.ler(v)) return false;
    if (v.tipo != ValorJson::Tipo::objeto) return cursor.pular(v) && cursor.fim();
    std::string_view nome;
    while (cursor.membro(nome)) {
        if (nome == "manifesto") {
            // A value of another type leaves the empty text.
            manifesto.clear();
            // Escapes only shorten the text: no step-by-step growth, and the manifest fills
            // most of the body.
            manifesto.reserve(cursor.restantes());
            plataforma::preparar_escrita(manifesto.data(), manifesto.capacity());
            if (!cursor.ler(v, manifesto)) return false;
        } else if (nome == "assinatura") {
            if (!cursor.ler(v)) return false;
            assinatura = v.tipo == ValorJson::Tipo::texto ? std::string(v.texto) : std::string();
        } else if (!cursor.ler(v)) {
            return false;
        }
        if (!cursor.pular(v)) return false;
    }
    return cursor.fim();
}

}  // namespace

// The cursor reads a well-formed body; only a refused one is read again by the tree reader, for
// the texts of its faults.
Resultado<CatalogoVerificado> ler_envelope(std::string_view corpo) {
    std::string manifesto, assinatura;
    if (!ler_membros(corpo, manifesto, assinatura)) return ler_envelope_arvore(corpo);
    auto apps = verificar_catalogo(manifesto, assinatura);
    if (!apps) return falha(std::move(apps.error()));
    return CatalogoVerificado{.apps = std::move(*apps),
                              .manifesto = std::move(manifesto),
                              .assinatura = std::move(assinatura)};
}

Resultado<CatalogoVerificado> buscar_catalogo() {
    const PedidoHttp pedido{.url = endereco_servidor() + "/api/catalogo",
                            .limite = std::chrono::seconds(15),
                            .maximo_corpo = maior_catalogo};
    // Megabytes arrive in pieces of a few KiB: a string growing step by step would copy them
    // into fresh memory at every step, several times the cost of reading them.
    plataforma::MemoriaCrescente corpo;
    std::optional<std::string> sem_memoria;
    auto resposta = enviar_http(
        pedido, [](const RespostaHttp& r) { return r.status < 400; },
        [&](std::string_view pedaco) {
            auto guardado = corpo.acrescentar(pedaco);
            if (!guardado) sem_memoria = std::move(guardado.error());
            return guardado.has_value();
        });
    if (sem_memoria) return falha("Failed to read JSON: " + *sem_memoria);
    if (!resposta) {
        if (!resposta.error().com_resposta) return falha(std::string(texto_sem_conexao));
        // A body cut off by the time limit keeps the client's own text.
        if (resposta.error().tempo_esgotado) return falha(std::move(resposta.error().texto));
        return falha("Failed to read JSON: " + resposta.error().texto);
    }
    if (resposta->status >= 400) return falha(std::string(texto_sem_conexao));
    return ler_envelope(corpo.dados());
}

std::vector<AppCatalogo> guardar_catalogo(Estado& estado, CatalogoVerificado catalogo) {
    estado.guardar_catalogo(catalogo.apps);
    estado.guardar_manifesto({std::move(catalogo.manifesto), std::move(catalogo.assinatura)});
    return std::move(catalogo.apps);
}

}  // namespace nuvra::dorvi
