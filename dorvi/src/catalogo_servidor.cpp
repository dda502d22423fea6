#include "dorvi/src/catalogo_servidor.h"

#include <chrono>
#include <string>
#include <utility>

#include "comum/json_estrito.h"
#include "dorvi/src/http.h"
#include "dorvi/src/servidor.h"

namespace nuvra::dorvi {

namespace {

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

}  // namespace

Resultado<CatalogoVerificado> ler_envelope(std::string_view corpo) {
    auto envelope = ler_json_estrito(corpo, 127);
    if (!envelope) return falha("Failed to read JSON: " + envelope.error());
    CatalogoVerificado catalogo{.manifesto = membro_texto(*envelope, "manifesto"),
                                .assinatura = membro_texto(*envelope, "assinatura")};
    auto apps = verificar_catalogo(catalogo.manifesto, catalogo.assinatura);
    if (!apps) return falha(std::move(apps.error()));
    catalogo.apps = std::move(*apps);
    return catalogo;
}

Resultado<CatalogoVerificado> buscar_catalogo() {
    const PedidoHttp pedido{.url = endereco_servidor() + "/api/catalogo",
                            .limite = std::chrono::seconds(15),
                            .maximo_corpo = maior_catalogo};
    std::string corpo;
    auto resposta = enviar_http(
        pedido, [](const RespostaHttp& r) { return r.status < 400; },
        [&](std::string_view pedaco) {
            corpo.append(pedaco);
            return true;
        });
    if (!resposta) {
        if (!resposta.error().com_resposta) return falha(std::string(texto_sem_conexao));
        // A body cut off by the time limit keeps the client's own text.
        if (resposta.error().tempo_esgotado) return falha(std::move(resposta.error().texto));
        return falha("Failed to read JSON: " + resposta.error().texto);
    }
    if (resposta->status >= 400) return falha(std::string(texto_sem_conexao));
    return ler_envelope(corpo);
}

std::vector<AppCatalogo> guardar_catalogo(Estado& estado, CatalogoVerificado catalogo) {
    estado.guardar_catalogo(catalogo.apps);
    estado.guardar_manifesto({std::move(catalogo.manifesto), std::move(catalogo.assinatura)});
    return std::move(catalogo.apps);
}

}  // namespace nuvra::dorvi
