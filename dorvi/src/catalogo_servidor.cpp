#include "dorvi/src/catalogo_servidor.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "comum/configuracao.h"
#include "comum/json_estrito.h"
#include "dorvi/src/http.h"
#include "dorvi/src/servidor.h"
#include "plataforma/memoria.h"

namespace nuvra::dorvi {

namespace {

constexpr std::size_t profundidade_maxima = 127;

// The envelope's two members as the reading meets them: a string value is taken, any other
// leaves the empty text, and the last of a repeated name counts, as in a plain JSON object.
// The manifest is taken from the reader's buffer as it stands, never copied.
class LeitorEnvelope final : public EventosJson {
  public:
    std::string manifesto, assinatura;

    bool valor(ValorLido& v) override {
        if (profundidade_ == 1 && destino_) {
            if (v.tipo == ValorJson::Tipo::texto) {
                *destino_ = std::move(*v.texto);
            } else {
                destino_->clear();
            }
        }
        destino_ = nullptr;
        if (v.tipo == ValorJson::Tipo::lista || v.tipo == ValorJson::Tipo::objeto) {
            if (profundidade_ == 0) raiz_objeto_ = v.tipo == ValorJson::Tipo::objeto;
            ++profundidade_;
        }
        return true;
    }

    bool nome(std::string& nome) override {
        destino_ = nullptr;
        if (profundidade_ == 1 && raiz_objeto_) {
            if (nome == "manifesto") destino_ = &manifesto;
            if (nome == "assinatura") destino_ = &assinatura;
        }
        return true;
    }

    bool fim() override {
        --profundidade_;
        return true;
    }

  private:
    std::size_t profundidade_ = 0;
    bool raiz_objeto_ = false;
    std::string* destino_ = nullptr;
};

}  // namespace

Resultado<CatalogoVerificado> ler_envelope(std::string_view corpo) {
    LeitorEnvelope envelope;
    if (auto lido = ler_json_estrito(corpo, profundidade_maxima, envelope); !lido)
        return falha("Failed to read JSON: " + lido.error());
    // The signed message is laid out in the manifest's own buffer, the prefix in front, and the
    // prefix comes off again once the catalogue holds: the manifest is never copied.
    std::string& mensagem = envelope.manifesto;
    mensagem.insert(0, config::prefixo_catalogo);
    auto apps = verificar_catalogo(mensagem, envelope.assinatura);
    if (!apps) return falha(std::move(apps.error()));
    mensagem.erase(0, config::prefixo_catalogo.size());
    return CatalogoVerificado{.apps = std::move(*apps),
                              .manifesto = std::move(mensagem),
                              .assinatura = std::move(envelope.assinatura)};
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
