// The sign-in: a one-shot loopback listener waits for the browser to come back from the login
// page with the state text and a one-time code, which the server exchanges for the token.
#include <sodium.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>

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

// The first line of the request, line feed included; empty when it is not valid UTF-8 or
// longer than the bound. Reading stops at end of stream, a failure or once the connection has
// had its time: a peer that sends a byte now and then must not hold the listener.
std::string ler_primeira_linha(plataforma::ConexaoLoopback& conexao,
                               std::chrono::milliseconds limite) {
    const auto fim_da_conexao = std::chrono::steady_clock::now() + limite;
    std::string linha;
    std::array<char, 8192> bloco;
    while (linha.size() <= limite_primeira_linha) {
        const auto restante = std::chrono::ceil<std::chrono::milliseconds>(
            fim_da_conexao - std::chrono::steady_clock::now());
        if (restante <= std::chrono::milliseconds::zero()) break;
        conexao.preparar_leitura(restante);
        auto recebido = conexao.receber(bloco);
        if (!recebido || *recebido == 0) break;
        std::string_view pedaco(bloco.data(), *recebido);
        std::size_t fim = pedaco.find('\n');
        if (fim != std::string_view::npos) {
            linha.append(pedaco.substr(0, fim + 1));
            break;
        }
        linha.append(pedaco);
    }
    if (linha.size() > limite_primeira_linha || !utf8_valido(linha)) return {};
    return linha;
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
    const auto limite = std::chrono::steady_clock::now() + prazo;

    std::optional<std::string> codigo;
    while (!codigo) {
        if (std::chrono::steady_clock::now() > limite) return falha(std::string(texto_demorou));
        auto aceito = escuta->aceitar();
        if (!aceito) return falha(std::move(aceito).error());
        if (!*aceito) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        plataforma::ConexaoLoopback conexao = std::move(**aceito);
        codigo = codigo_do_retorno(ler_primeira_linha(conexao, limite_conexao), *estado);
        // The browser may have gone already: a failed answer changes nothing.
        (void)conexao.enviar(codigo ? resposta_pronto() : std::string(resposta_nao_encontrado));
    }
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
