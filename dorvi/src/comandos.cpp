#include "dorvi/src/comandos.h"

#include <algorithm>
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

using Valor = nlohmann::ordered_json;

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

Resultado<Valor> comando_estado() {
    Valor valor;
    const auto conta = ler_conta();
    valor["conta"] = conta ? escrever_conta(*conta) : nullptr;
    valor["versao"] = config::versao_dorvi;
    valor["servidor"] = endereco_servidor();
    return valor;
}

Resultado<Valor> comando_abrir(const std::string& id) {
    if (auto aberto = abrir_programa(id); !aberto) return falha(std::move(aberto.error()));
    return nullptr;
}

Resultado<Valor> comando_voltar(const std::string& id) {
    if (!id_valido(id)) return falha(std::string(texto_programa_invalido));
    auto resposta = enviar_pedido(Voltar{id});
    if (!resposta) return falha(std::move(resposta.error()));
    auto registro = instalado_de_valor(*resposta);
    if (!registro) return falha(std::move(registro.error()));
    return escrever_instalado(*registro);
}

Resultado<Valor> comando_desinstalar(const std::string& id) {
    if (!id_valido(id)) return falha(std::string(texto_programa_invalido));
    if (auto resposta = enviar_pedido(Desinstalar{id}); !resposta) {
        return falha(std::move(resposta.error()));
    }
    return nullptr;
}

Resultado<Valor> tarefa_catalogo(Aplicativo& app) {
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
    auto itens = Valor::array();
    for (const auto& entrada : apps)
        itens.push_back(item_catalogo(entrada, ler_instalado(entrada.id)));
    return itens;
}

Resultado<Valor> tarefa_instalar(Aplicativo& app, const AppCatalogo& entrada) {
    auto instalado = bloqueante([&] { return baixar_e_instalar(app, entrada); });
    app.estado().terminar_instalacao(entrada.id);
    if (!instalado) return falha(std::move(instalado.error()));
    if (!*instalado) return falha(std::move(instalado->error()));
    return escrever_instalado(**instalado);
}

Resultado<Valor> tarefa_entrar(Aplicativo& app) {
    auto entrada = bloqueante([&] { return esperar_retorno_do_login(app); });
    if (!entrada) return falha(std::move(entrada.error()));
    app.mostrar_janela();
    if (!*entrada) return falha(std::move(entrada->error()));
    return escrever_resultado_entrada(**entrada);
}

Resultado<Valor> tarefa_sair() {
    auto saida = bloqueante([] {
        sair_no_servidor();
        return true;
    });
    if (!saida) return falha(std::move(saida.error()));
    return nullptr;
}

// The work of one call, bound to its arguments.
using Trabalho = std::function<Resultado<Valor>()>;

enum class Onde {
    principal,  // on the calling (main) thread, answered before tratar_comando returns
    tarefa,     // on the pool; what must hold before it starts is checked on the calling thread
};

struct Comando {
    std::string_view nome;
    bool com_id;
    Onde onde;
    // Runs on the calling thread: a failure is answered at once, else the work runs `onde`.
    Resultado<Trabalho> (*preparar)(Aplicativo& app, const std::string& id);
};

Resultado<Trabalho> preparar_instalar(Aplicativo& app, const std::string& id) {
    auto entrada = app.estado().entrada(id);
    if (!entrada) return falha("Programa não encontrado no catálogo.");
    if (!app.estado().comecar_instalacao(id)) return falha("Já está instalando.");
    return [&app, entrada = std::move(*entrada)] { return tarefa_instalar(app, entrada); };
}

constexpr Comando comandos[] = {
    {"estado", false, Onde::principal,
     [](Aplicativo&, const std::string&) -> Resultado<Trabalho> { return comando_estado; }},
    {"abrir", true, Onde::principal,
     [](Aplicativo&, const std::string& id) -> Resultado<Trabalho> {
         return [id] { return comando_abrir(id); };
     }},
    {"voltar", true, Onde::principal,
     [](Aplicativo&, const std::string& id) -> Resultado<Trabalho> {
         return [id] { return comando_voltar(id); };
     }},
    {"desinstalar", true, Onde::principal,
     [](Aplicativo&, const std::string& id) -> Resultado<Trabalho> {
         return [id] { return comando_desinstalar(id); };
     }},
    {"catalogo", false, Onde::tarefa,
     [](Aplicativo& app, const std::string&) -> Resultado<Trabalho> {
         return [&app] { return tarefa_catalogo(app); };
     }},
    {"instalar", true, Onde::tarefa, preparar_instalar},
    {"entrar", false, Onde::tarefa,
     [](Aplicativo& app, const std::string&) -> Resultado<Trabalho> {
         return [&app] { return tarefa_entrar(app); };
     }},
    {"sair", false, Onde::tarefa,
     [](Aplicativo&, const std::string&) -> Resultado<Trabalho> { return tarefa_sair; }},
};

// A main-thread command, kept from throwing into the shell.
void responder_agora(const Resposta& resposta, const Trabalho& trabalho) {
    Resultado<Valor> resultado;
    try {
        resultado = trabalho();
    } catch (const std::exception& e) {
        resultado = falha(texto_falha("Falha interna", e.what()));
    }
    resposta(std::move(resultado));
}

}  // namespace

void tratar_comando(Aplicativo& app, std::string_view nome, const nlohmann::json& argumentos,
                    Resposta resposta) {
    const auto comando = std::ranges::find(comandos, nome, &Comando::nome);
    if (comando == std::ranges::end(comandos)) {
        resposta(falha("comando não encontrado: " + std::string(nome)));
        return;
    }
    std::string id;
    if (comando->com_id) {
        auto lido = ler_id(argumentos, nome);
        if (!lido) {
            resposta(falha(std::move(lido.error())));
            return;
        }
        id = std::move(*lido);
    }
    auto trabalho = comando->preparar(app, id);
    if (!trabalho) {
        resposta(falha(std::move(trabalho.error())));
    } else if (comando->onde == Onde::principal) {
        responder_agora(resposta, *trabalho);
    } else {
        tarefa(std::move(resposta), std::move(*trabalho));
    }
}

}  // namespace nuvra::dorvi
