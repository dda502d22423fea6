#include "dorvi/src/instalacao.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "base/sha256.h"
#include "comum/caminho_texto.h"
#include "comum/protocolo.h"
#include "dorvi/src/entrega.h"
#include "dorvi/src/estado.h"
#include "dorvi/src/eventos.h"
#include "dorvi/src/http.h"
#include "dorvi/src/pedido.h"
#include "plataforma/memoria.h"

namespace nuvra::dorvi {

std::optional<std::uint64_t> comprimento_anunciado(const std::string* content_length) {
    if (content_length == nullptr) return std::nullopt;
    std::string_view texto = *content_length;
    if (texto.starts_with('+')) texto.remove_prefix(1);
    if (texto.empty()) return std::nullopt;
    std::uint64_t valor = 0;
    for (char c : texto) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digito = static_cast<std::uint64_t>(c - '0');
        if (valor > (std::numeric_limits<std::uint64_t>::max() - digito) / 10) return std::nullopt;
        valor = valor * 10 + digito;
    }
    return valor;
}

bool emitir_apos_leitura(std::uint64_t baixado, std::uint64_t total, std::uint64_t ultimo) {
    return baixado == total || baixado - ultimo > passo_progresso;
}

std::string nome_temporario(const AppCatalogo& entrada) {
    return "nuvra-" + entrada.id + "-" + entrada.versao + ".zip";
}

namespace {

enum class Download { completo, sem_resposta, interrompido };

// Steps 1 to 4: the body into `pacote`, with the "baixando" events. libcurl is told not to
// believe content-length: the body then runs to the connection's end, and a length that
// passes the rule of step 2 ends it here instead.
Download baixar(Aplicativo& app, const AppCatalogo& entrada, plataforma::MemoriaCrescente& pacote) {
    std::optional<std::uint64_t> anunciado;
    std::uint64_t total = 0;
    std::uint64_t ultimo = 0;
    bool cortado = false;
    // The service refuses larger packages; a longer body is cut off.
    const PedidoHttp pedido{.url = entrada.url,
                            .limite = std::chrono::seconds(1800),
                            .maximo_corpo = maior_pacote,
                            .vigiar_parada = true,
                            .ler_ate_fechar = true};
    auto resposta = enviar_http(
        pedido,
        [&](const RespostaHttp& r) {
            if (r.status >= 400) return false;
            anunciado = comprimento_anunciado(r.cabecalho("content-length"));
            total = anunciado.value_or(entrada.tamanho);
            if (!pacote.reservar(std::min(total, primeira_reserva))) {
                cortado = true;
                return false;
            }
            return true;
        },
        [&](std::string_view pedaco) {
            if (anunciado) pedaco = pedaco.substr(0, *anunciado - pacote.tamanho());
            if (!pedaco.empty()) {
                if (!pacote.acrescentar(pedaco)) {
                    cortado = true;
                    return false;
                }
                const std::uint64_t baixado = pacote.tamanho();
                if (emitir_apos_leitura(baixado, total, ultimo)) {
                    emitir_progresso(app, {entrada.id, baixado, total, fase_baixando});
                    ultimo = baixado;
                }
            }
            return !anunciado || pacote.tamanho() < *anunciado;
        });
    if (!resposta) {
        return resposta.error().com_resposta ? Download::interrompido : Download::sem_resposta;
    }
    if (resposta->status >= 400) return Download::sem_resposta;
    if (cortado || (anunciado && pacote.tamanho() < *anunciado)) return Download::interrompido;
    return Download::completo;
}

}  // namespace

Resultado<Instalado> baixar_e_instalar(Aplicativo& app, const AppCatalogo& entrada) {
    plataforma::MemoriaCrescente pacote;
    switch (baixar(app, entrada, pacote)) {
        case Download::sem_resposta:
            return falha(std::string(texto_nao_baixou));
        case Download::interrompido:
            return falha(std::string(texto_download_interrompido));
        case Download::completo:
            break;
    }
    if (!digest_confere(sha256_hex(pacote.dados()), entrada.sha256)) {
        return falha(std::string(texto_nao_confere));
    }
    emitir_progresso(app, {entrada.id, 0, 0, fase_instalando});

    const auto manifesto = app.estado().manifesto();
    if (!manifesto) return falha(std::string(texto_catalogo_nao_carregado));

    // The file goes once the service has answered, whatever the answer.
    const auto arquivo = ArquivoDeEntrega::gravar(nome_temporario(entrada), pacote.dados());
    if (!arquivo) return falha(arquivo.error());
    // The request carries the path as JSON text.
    const auto texto_arquivo = texto_de_caminho(arquivo->caminho());
    if (!texto_arquivo) return falha(std::string(texto_caminho_invalido));
    auto resposta = enviar_pedido(
        Instalar{manifesto->manifesto, manifesto->assinatura, entrada.id, *texto_arquivo});
    if (!resposta) return falha(std::move(resposta.error()));
    return instalado_de_valor(*resposta);
}

}  // namespace nuvra::dorvi
