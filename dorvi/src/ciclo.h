// The background update cycle: the body of the update thread, which never returns, and the
// thread's start.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "base/resultado.h"
#include "comum/catalogo.h"
#include "comum/instalado.h"
#include "dorvi/src/aplicativo.h"

namespace nuvra::dorvi {

// Counted from the end of each cycle.
inline constexpr std::chrono::seconds pausa_entre_ciclos{21600};

// What one cycle calls, in its order; tests put their own in place.
struct OperacoesCiclo {
    std::function<Resultado<void>()> autoatualizar;
    std::function<bool()> tem_acesso;
    std::function<Resultado<CatalogoVerificado>()> buscar_catalogo;
    std::function<std::optional<Instalado>(std::string_view id)> ler_instalado;
    std::function<Resultado<Instalado>(const AppCatalogo&)> baixar_e_instalar;
    std::function<void(std::string_view)> escrever_log;
};

OperacoesCiclo operacoes_do_ciclo(Aplicativo& app);

// One cycle: the self-update, then (signed in) the catalogue and each installed program that
// is not pinned and has a newer version. Failures go to the log only.
void rodar_ciclo(Aplicativo& app, const OperacoesCiclo& operacoes);

[[noreturn]] void vigiar_atualizacoes(Aplicativo& app);

// Starts vigiar_atualizacoes on the detached background update thread, with a 2 MiB stack.
[[nodiscard]] Resultado<void> iniciar_ciclo(Aplicativo& app);

}  // namespace nuvra::dorvi
