// The sign-in: a one-shot loopback listener waits for the browser to come back from the login
// page with the state text and a one-time code, which the server exchanges for the token.
#include <sodium.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "base/texto.h"
#include "comum/json_texto.h"
#include "dorvi/src/conta.h"
#include "dorvi/src/conta_retorno.h"
#include "dorvi/src/http.h"
#include "dorvi/src/servidor.h"
#include "plataforma/ambiente.h"
#include "plataforma/escuta_loopback.h"
#include "plataforma/maquina.h"

namespace nuvra::dorvi {

namespace {

constexpr std::string_view texto_demorou = "O login demorou demais. Tente de novo.";
constexpr std::string_view texto_recusou = "O servidor recusou o login. Tente de novo.";
constexpr std::string_view texto_inesperada = "Resposta inesperada do servidor.";
constexpr std::string_view texto_conta_nao_guardada = "Não consegui guardar a conta: ";

Resultado<std::string> novo_estado() {
    if (sodium_init() < 0) return falha("Falha no gerador aleatório do sistema.");
    std::array<unsigned char, 24> bytes;
    randombytes_buf(bytes.data(), bytes.size());
    return texto_estado(bytes);
}

using Relogio = std::chrono::steady_clock;

// How many waiting connections the listener takes in one round: fewer than may wait, so one
// just taken is read before a flood can push it out.
constexpr std::size_t conexoes_por_rodada = 16;
static_assert(conexoes_por_rodada < maximo_conexoes_retorno);

// A connection to the listener while its first line comes in.
struct Chamada {
    plataforma::ConexaoLoopback conexao;
    Relogio::time_point fim;  // its own bound, however its bytes trickle in
    std::string linha;
    bool completa = false;  // the line feed, the end of stream, a failure or the bound came
};

// Takes what has come on `chamada` in one receive, up to and including the first line feed.
void receber_linha(Chamada& chamada) {
    std::array<char, 8192> bloco;
    auto recebido = chamada.conexao.receber(bloco);
    if (recebido && !*recebido) return;
    if (!recebido || **recebido == 0) {
        chamada.completa = true;
        return;
    }
    std::string_view pedaco(bloco.data(), **recebido);
    if (std::size_t fim = pedaco.find('\n'); fim != std::string_view::npos) {
        pedaco = pedaco.substr(0, fim + 1);
        chamada.completa = true;
    }
    chamada.linha.append(pedaco);
    // A longer line never matches: nothing more of it is needed.
    if (chamada.linha.size() > limite_primeira_linha) chamada.completa = true;
}

// Answers `chamada` by its line as it stands; the code when the line is the browser's return.
std::optional<std::string> responder(Chamada& chamada, std::string_view estado) {
    auto codigo = codigo_do_retorno(chamada.linha, estado);
    // The browser may have gone already: a failed answer changes nothing.
    (void)chamada.conexao.enviar(codigo ? resposta_pronto() : std::string(resposta_nao_encontrado));
    return codigo;
}

// Serves every connection side by side, each within its own bound, until one brings the
// browser's return or the deadline passes: any number of silent local clients cannot keep the
// browser waiting. The listener must be in non-blocking mode.
Resultado<std::string> esperar_codigo(plataforma::EscutaLoopback& escuta, std::string_view estado,
                                      Relogio::time_point limite,
                                      std::chrono::milliseconds limite_conexao) {
    std::deque<Chamada> chamadas;
    for (;;) {
        auto agora = Relogio::now();
        if (agora > limite) return falha(std::string(texto_demorou));

        for (std::size_t i = 0; i < conexoes_por_rodada; ++i) {
            auto aceito = escuta.aceitar();
            if (!aceito) return falha(std::move(aceito).error());
            if (!*aceito) break;
            if (chamadas.size() == maximo_conexoes_retorno) {
                if (auto codigo = responder(chamadas.front(), estado)) return *std::move(codigo);
                chamadas.pop_front();
            }
            chamadas.push_back({std::move(**aceito), agora + limite_conexao, {}});
        }

        Relogio::time_point proximo = limite;
        for (auto chamada = chamadas.begin(); chamada != chamadas.end();) {
            receber_linha(*chamada);
            if (!chamada->completa && agora < chamada->fim) {
                proximo = std::min(proximo, chamada->fim);
                ++chamada;
                continue;
            }
            if (auto codigo = responder(*chamada, estado)) return *std::move(codigo);
            chamada = chamadas.erase(chamada);
        }

        std::vector<const plataforma::ConexaoLoopback*> conexoes;
        conexoes.reserve(chamadas.size());
        for (const auto& chamada : chamadas)
            conexoes.push_back(&chamada.conexao);
        const auto espera = std::chrono::ceil<std::chrono::milliseconds>(proximo - Relogio::now());
        if (auto esperado =
                escuta.esperar(conexoes, std::max(espera, std::chrono::milliseconds(1)));
            !esperado)
            return falha(std::move(esperado).error());
    }
}

// The reader's own text, without the piece of input it quotes: that may be part of the token.
Resultado<nlohmann::json> ler_resposta(const std::string& corpo) {
    try {
        return nlohmann::json::parse(corpo);
    } catch (const nlohmann::json::exception& e) {
        std::string texto = e.what();
        if (auto citacao = texto.find("; last read:"); citacao != std::string::npos)
            texto.erase(citacao);
        return falha(std::move(texto));
    }
}

}  // namespace

std::string nome_do_computador() {
    if (auto nome = plataforma::variavel_ambiente("COMPUTERNAME"); nome && utf8_valido(*nome))
        return *nome;
    return plataforma::nome_do_host().value_or("Computador");
}

Resultado<ResultadoEntrada> esperar_retorno_do_login(Aplicativo& app) {
    return esperar_retorno_do_login(app, std::chrono::seconds(300));
}

Resultado<ResultadoEntrada> esperar_retorno_do_login(Aplicativo& app,
                                                     std::chrono::milliseconds prazo,
                                                     std::chrono::milliseconds limite_conexao) {
    auto escuta = plataforma::EscutaLoopback::abrir_loopback();
    if (!escuta) return falha(std::move(escuta).error());
    auto estado = novo_estado();
    if (!estado) return falha(std::move(estado).error());
    std::string endereco = endereco_servidor() + "/login?porta=" + std::to_string(escuta->porta()) +
                           "&estado=" + *estado;
    if (auto aberto = app.abrir_url(endereco); !aberto) return falha(std::move(aberto).error());
    if (auto feito = escuta->nao_bloquear(); !feito) return falha(std::move(feito).error());
    auto codigo = esperar_codigo(*escuta, *estado, Relogio::now() + prazo, limite_conexao);
    if (!codigo) return falha(std::move(codigo).error());
    // The listener stays open until the exchange has ended: it is one sign-in.
    return concluir_entrada(*codigo);
}

Resultado<ResultadoEntrada> concluir_entrada(std::string_view codigo) {
    nlohmann::json corpo = {{"codigo", std::string(codigo)},
                            {"maquina", plataforma::identificador_da_maquina()},
                            {"nome", nome_do_computador()}};
    PedidoHttp pedido;
    pedido.metodo = "POST";
    pedido.url = endereco_servidor() + "/api/dispositivo";
    pedido.cabecalhos.push_back("Content-Type: application/json");
    pedido.corpo = texto_json(corpo);
    pedido.limite = std::chrono::seconds(15);
    pedido.maximo_corpo = maior_resposta_entrada;
    // A refusal is known from the status: its body is not waited for.
    auto resposta =
        enviar_http(pedido, [](const RespostaHttp& cabeca) { return cabeca.status < 400; });
    if (!resposta || resposta->status >= 400) return falha(std::string(texto_recusou));

    auto lido = ler_resposta(resposta->corpo);
    if (!lido) return falha(std::move(lido).error());
    return guardar_entrada(*lido, cofre_do_sistema());
}

Resultado<ResultadoEntrada> guardar_entrada(const nlohmann::json& valor, CofreAcesso& cofre) {
    auto dispositivo = valor.is_object() ? valor.find("dispositivo") : valor.end();
    if (dispositivo == valor.end() || !dispositivo->is_string())
        return falha(std::string(texto_inesperada));

    // A failed store leaves the earlier access and its account as they were.
    if (auto guardado = cofre.guardar(dispositivo->get_ref<const std::string&>()); !guardado)
        return falha(std::move(guardado).error());
    // The account kept for the earlier token must not be shown beside this one. When it cannot
    // be dropped, the new token goes instead: no account is then shown at all.
    if (auto largada = largar_conta(); !largada) {
        cofre.apagar();
        return falha(std::string(texto_conta_nao_guardada) + largada.error());
    }

    auto item = valor.find("conta");
    if (item == valor.end()) return falha("Resposta do servidor sem a conta.");
    auto conta = ler_conta_json(*item);
    if (!conta) return falha(std::move(conta).error());
    // A token without its account would count as signed in while no account is shown.
    if (auto guardada = guardar_conta(*conta); !guardada) {
        cofre.apagar();
        return falha(std::string(texto_conta_nao_guardada) + guardada.error());
    }
    return ResultadoEntrada{*std::move(conta)};
}

}  // namespace nuvra::dorvi
