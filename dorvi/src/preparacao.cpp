#include "dorvi/src/preparacao.h"

#include "dorvi/src/argumentos.h"
#include "dorvi/src/ciclo.h"
#include "dorvi/src/inicio.h"

namespace nuvra::dorvi {

Resultado<void> preparar_app(Aplicativo& app, const PassosShell& shell,
                             const std::optional<std::vector<std::string>>& argumentos) {
    registrar_inicio();
    if (auto bandeja = shell.criar_bandeja(); !bandeja) return bandeja;
    if (argumentos) tratar_argumentos(app, *argumentos);
    return iniciar_ciclo(app);
}

}  // namespace nuvra::dorvi
