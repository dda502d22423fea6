#include "dorvi/src/argumentos.h"

#include <algorithm>

#include "dorvi/src/eventos.h"
#include "dorvi/src/instalados.h"

namespace nuvra::dorvi {

DecisaoArgumentos decidir_argumentos(std::span<const std::string> argumentos) {
    using Acao = DecisaoArgumentos::Acao;
    auto abrir = std::ranges::find(argumentos, "--abrir");
    if (abrir != argumentos.end() && std::next(abrir) != argumentos.end())
        return {Acao::abrir, *std::next(abrir)};
    if (std::ranges::find(argumentos, "--bandeja") != argumentos.end()) return {Acao::nada, {}};
    return {Acao::mostrar, {}};
}

void tratar_argumentos(Aplicativo& app, std::span<const std::string> argumentos) {
    auto decisao = decidir_argumentos(argumentos);
    switch (decisao.acao) {
        case DecisaoArgumentos::Acao::abrir:
            if (abrir_programa(decisao.id)) return;
            app.mostrar_janela();
            emitir_pedido_abrir(app, decisao.id);
            return;
        case DecisaoArgumentos::Acao::nada:
            return;
        case DecisaoArgumentos::Acao::mostrar:
            app.mostrar_janela();
            return;
    }
}

}  // namespace nuvra::dorvi
