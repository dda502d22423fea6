#include "dorvi/src/comandos.h"

#include <exception>
#include <expected>
#include <string>
#include <utility>

#include "comum/configuracao.h"
#include "comum/regras.h"
#include "dorvi/src/catalogo_servidor.h"
#include "dorvi/src/conta.h"
#include "dorvi/src/estado.h"
#include "dorvi/src/instalacao.h"
#include "dorvi/src/instalados.h"
#include "dorvi/src/item_catalogo.h"
#include "dorvi/src/pedido.h"
#include "dorvi/src/servidor.h"
#include "dorvi/src/tarefas.h"

namespace nuvra::dorvi {

namespace {

std::string texto_json(const nlohmann::ordered_json& valor) {
    return valor.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

const std::string nulo = "null";

Resultado<std::string> ler_id(const nlohmann::json& argumentos, std::string_view comando) {
    const auto prefixo = "Argumento inválido para o comando " + std::string(comando) + ": ";
    if (!argumentos.is_object() || !argumentos.contains("id")) {
        return falha(prefixo + "falta a chave id.");
    }
    const auto& id = argumentos["id"];
    if (!id.is_string()) return falha(prefixo + "a chave id não é um texto.");
    return id.get<std::string>();
}

std::string texto_falha(std::string_view inicio, const char* mensagem) {
    std::string texto(inicio);
    if (mensagem != nullptr && *mensagem != '\0') {
        texto += ": ";
        texto += mensagem;
    } else {
        texto += '.';
    }
    return texto;
}

// Blocking work that ends abnormally yields this text in place of a result.
template <class F>
auto bloqueante(F&& trabalho) -> std::expected<decltype(trabalho()), std::string> {
    try {
        return trabalho();
    } catch (const std::exception& e) {
        return std::unexpected(texto_falha("A tarefa em segundo plano falhou", e.what()));
    } catch (...) {
        return std::unexpected(texto_falha("A tarefa em segundo plano falhou", nullptr));
    }
}

// A task: `corpo` runs on the pool and its outcome is the answer, sent exactly once.
template <class F>
void tarefa(Resposta resposta, F corpo) {
    em_segundo_plano([resposta = std::move(resposta), corpo = std::move(corpo)]() mutable {
        auto resultado = bloqueante(corpo);
        resposta(resultado ? std::move(*resultado) : falha(std::move(resultado.error())));
    });
}

Resultado<std::string> comando_estado() {
    nlohmann::ordered_json valor;
    const auto conta = ler_conta();
    valor["conta"] = conta ? escrever_conta(*conta) : nullptr;
    valor["versao"] = config::versao_dorvi;
    valor["servidor"] = endereco_servidor();
    return texto_json(valor);
}

Resultado<std::string> comando_abrir(const std::string& id) {
    if (auto aberto = abrir_programa(id); !aberto) return falha(std::move(aberto.error()));
    return nulo;
}

Resultado<std::string> comando_voltar(const std::string& id) {
    if (!id_valido(id)) return falha(std::string(texto_programa_invalido));
    auto resposta = enviar_pedido({{"op", "voltar"}, {"id", id}});
    if (!resposta) return falha(std::move(resposta.error()));
    auto registro = instalado_de_valor(*resposta);
    if (!registro) return falha(std::move(registro.error()));
    return texto_json(escrever_instalado(*registro));
}

Resultado<std::string> comando_desinstalar(const std::string& id) {
    if (!id_valido(id)) return falha(std::string(texto_programa_invalido));
    if (auto resposta = enviar_pedido({{"op", "desinstalar"}, {"id", id}}); !resposta) {
        return falha(std::move(resposta.error()));
    }
    return nulo;
}

Resultado<std::string> tarefa_catalogo(Aplicativo& app) {
    auto busca = bloqueante([] { return buscar_catalogo(); });
    if (!busca) return falha(std::move(busca.error()));
    std::vector<AppCatalogo> apps;
    if (*busca) {
        apps = guardar_catalogo(app.estado(), std::move(**busca));
    } else if (auto guardado = app.estado().catalogo()) {
        apps = std::move(*guardado);
    } else {
        return falha(std::move(busca->error()));
    }
    auto itens = nlohmann::ordered_json::array();
    for (const auto& entrada : apps)
        itens.push_back(item_catalogo(entrada, ler_instalado(entrada.id)));
    return texto_json(itens);
}

Resultado<std::string> tarefa_instalar(Aplicativo& app, const AppCatalogo& entrada) {
    auto instalado = bloqueante([&] { return baixar_e_instalar(app, entrada); });
    app.estado().terminar_instalacao(entrada.id);
    if (!instalado) return falha(std::move(instalado.error()));
    if (!*instalado) return falha(std::move(instalado->error()));
    return texto_json(escrever_instalado(**instalado));
}

Resultado<std::string> tarefa_entrar(Aplicativo& app) {
    auto entrada = bloqueante([&] { return esperar_retorno_do_login(app); });
    if (!entrada) return falha(std::move(entrada.error()));
    app.mostrar_janela();
    if (!*entrada) return falha(std::move(entrada->error()));
    return escrever_resultado_entrada(**entrada);
}

Resultado<std::string> tarefa_sair() {
    auto saida = bloqueante([] {
        sair_no_servidor();
        return true;
    });
    if (!saida) return falha(std::move(saida.error()));
    return nulo;
}

// A main-thread command, kept from throwing into the shell.
void responder_agora(const Resposta& resposta, const std::function<Resultado<std::string>()>& f) {
    Resultado<std::string> resultado;
    try {
        resultado = f();
    } catch (const std::exception& e) {
        resultado = falha(texto_falha("Falha interna", e.what()));
    }
    resposta(std::move(resultado));
}

}  // namespace

bool tratar_comando(Aplicativo& app, std::string_view nome, const nlohmann::json& argumentos,
                    Resposta resposta) {
    const bool com_id =
        nome == "abrir" || nome == "voltar" || nome == "desinstalar" || nome == "instalar";
    if (!com_id && nome != "estado" && nome != "catalogo" && nome != "entrar" && nome != "sair") {
        return false;
    }
    std::string id;
    if (com_id) {
        auto lido = ler_id(argumentos, nome);
        if (!lido) {
            resposta(falha(std::move(lido.error())));
            return true;
        }
        id = std::move(*lido);
    }

    if (nome == "estado") {
        responder_agora(resposta, comando_estado);
    } else if (nome == "abrir") {
        responder_agora(resposta, [&] { return comando_abrir(id); });
    } else if (nome == "voltar") {
        responder_agora(resposta, [&] { return comando_voltar(id); });
    } else if (nome == "desinstalar") {
        responder_agora(resposta, [&] { return comando_desinstalar(id); });
    } else if (nome == "catalogo") {
        tarefa(std::move(resposta), [&app] { return tarefa_catalogo(app); });
    } else if (nome == "instalar") {
        auto entrada = app.estado().entrada(id);
        if (!entrada) {
            resposta(falha("Programa não encontrado no catálogo."));
        } else if (!app.estado().comecar_instalacao(id)) {
            resposta(falha("Já está instalando."));
        } else {
            tarefa(std::move(resposta),
                   [&app, entrada = std::move(*entrada)] { return tarefa_instalar(app, entrada); });
        }
    } else if (nome == "entrar") {
        tarefa(std::move(resposta), [&app] { return tarefa_entrar(app); });
    } else {
        tarefa(std::move(resposta), [] { return tarefa_sair(); });
    }
    return true;
}

}  // namespace nuvra::dorvi
