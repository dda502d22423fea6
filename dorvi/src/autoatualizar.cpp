#include "dorvi/src/autoatualizar.h"

#include <filesystem>
#include <system_error>

#include "comum/caminho_texto.h"
#include "comum/configuracao.h"
#include "comum/protocolo.h"
#include "dorvi/src/autoatualizar_assinatura.h"
#include "dorvi/src/autoatualizar_manifesto.h"
#include "dorvi/src/entrega.h"
#include "dorvi/src/estado.h"
#include "dorvi/src/http.h"
#include "dorvi/src/pedido.h"
#include "dorvi/src/servidor.h"

namespace nuvra::dorvi {
namespace {

const std::string agente =
    "User-Agent: nuvra-dorvi-atualizador/" + std::string(config::versao_dorvi);

// Only a 2xx answer has a body worth reading; any other status fails whatever its body does.
bool status_2xx(const RespostaHttp& cabeca) {
    return cabeca.status >= 200 && cabeca.status <= 299;
}

Resultado<std::optional<Atualizacao>> verificar() {
    auto endpoint = endpoint_atualizacao(endereco_servidor());
    if (!endpoint) return falha(endpoint.error());
    PedidoHttp pedido;
    pedido.url = *endpoint;
    pedido.cabecalhos = {"Accept: application/json", agente};
    pedido.limite = limite_verificacao;
    pedido.maximo_corpo = maior_manifesto;
    auto resposta = enviar_http(pedido, status_2xx);
    if (!resposta) return falha(resposta.error().texto);
    return avaliar_resposta(resposta->status, resposta->corpo, config::versao_dorvi);
}

Resultado<std::string> baixar(const Download& download) {
    PedidoHttp pedido;
    pedido.url = download.url;
    pedido.cabecalhos = {"Accept: application/octet-stream", agente};
    pedido.limite = limite_download_setup;
    pedido.maximo_corpo = maior_setup;
    auto resposta = enviar_http(pedido, status_2xx);
    if (!resposta) return falha(resposta.error().texto);
    if (resposta->status < 200 || resposta->status > 299) {
        return falha(texto_falha_download(resposta->status));
    }
    return std::move(resposta->corpo);
}

}  // namespace

Resultado<void> autoatualizar(Aplicativo& app) {
    auto verificada = verificar();
    if (!verificada) return falha(verificada.error());
    if (!*verificada) return {};
    const Atualizacao& atualizacao = **verificada;

    // An install from the page is under way: the next cycle finds the update again.
    if (!app.estado().instalando_vazio()) return {};

    auto bytes = baixar(atualizacao.download);
    if (!bytes) return falha(bytes.error());
    if (auto r =
            verificar_setup(*bytes, atualizacao.download.assinatura, config::chave_atualizador);
        !r) {
        return falha(r.error());
    }

    // The service keeps a copy of its own before it answers: the file goes with the answer.
    const auto arquivo =
        ArquivoDeEntrega::gravar(nome_arquivo_instalador(atualizacao.versao), *bytes);
    if (!arquivo) return falha(arquivo.error());
    // The request carries the path as JSON text.
    const auto texto_arquivo = texto_de_caminho(arquivo->caminho());
    if (!texto_arquivo) return falha(std::string(texto_caminho_invalido));

    auto entregue = enviar_pedido(AtualizarDorvi{*texto_arquivo, atualizacao.download.assinatura});
    if (!entregue) return falha(entregue.error());
    // The service waits at most 60 s for this process before running the setup program.
    app.encerrar(0);
    return {};
}

}  // namespace nuvra::dorvi
