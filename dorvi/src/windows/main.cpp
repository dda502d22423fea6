// NuvraDorvi.exe: one instance per Windows session. A later launch hands its command line to the
// first one and ends with 0 before it builds anything; the first one runs the window with its
// page, the tray and the core on this thread's message loop.
#include <windows.h>

#include <process.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>

#include "dorvi/src/argumentos.h"
#include "dorvi/src/ciclo.h"
#include "dorvi/src/preparacao.h"
#include "dorvi/src/windows/aplicativo_windows.h"
#include "dorvi/src/windows/bandeja.h"
#include "dorvi/src/windows/escala.h"
#include "dorvi/src/windows/instancia.h"
#include "dorvi/src/windows/janela.h"
#include "dorvi/src/windows/vista_web.h"
#include "plataforma/bibliotecas.h"

namespace {

using namespace nuvra::dorvi;
using nuvra::falha;
using nuvra::Resultado;

[[noreturn]] void falhar(const std::string& descricao) {
    std::fprintf(stderr, "erro ao iniciar o Nuvra Dorvi: %s\n", descricao.c_str());
    std::fflush(stderr);
    std::exit(1);
}

unsigned __stdcall ciclo_de_atualizacao(void* app) {
    vigiar_atualizacoes(*static_cast<Aplicativo*>(app));
    return 0;
}

Resultado<void> iniciar_ciclo(Aplicativo& app) {
    const auto thread = _beginthreadex(nullptr, 2 * 1024 * 1024, ciclo_de_atualizacao, &app,
                                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    // The C runtime reports the failure as an errno value; the system error text maps it.
    if (thread == 0)
        return falha(nuvra::texto_erro_sistema(std::error_code(errno, std::generic_category())));
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    return {};
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // First: it must come before any window exists.
    declarar_dpi_por_monitor();
    nuvra::plataforma::restringir_busca_de_bibliotecas();
    const Chamado chamado = chamado_deste_processo();
    // Everything built here lives until the process ends.
    AplicativoWindows* app = nullptr;
    auto instancia = Instancia::reivindicar([&app](Chamado outro) {
        // The working folder of a later launch has no use here.
        if (app != nullptr) tratar_argumentos(*app, outro.argumentos);
    });
    if (!instancia) falhar(instancia.error());
    if (!*instancia) {
        // A later launch ends with 0 whether or not the first one could be reached.
        entregar_a_primeira(chamado);
        return 0;
    }

    app = new AplicativoWindows((*instancia)->janela());
    auto icone = carregar_icone();
    if (!icone) falhar(icone.error());
    auto janela = criar_janela_principal(*app, *icone);
    if (!janela) falhar(janela.error());
    // Before the view, whose creation runs messages: a later launch's request to show the
    // window finds it.
    app->definir_janela(*janela);
    // The page's view comes before the setup step: without it nothing of the setup runs.
    auto vista = criar_vista_web(*janela, *app);
    if (!vista) falhar(vista.error());
    app->definir_vista(std::move(*vista));

    const HICON icone_bandeja = *icone;
    const HWND janela_principal = *janela;
    PassosShell passos{[&]() -> Resultado<void> {
                           auto menu = criar_menu_bandeja();
                           if (!menu) return falha(menu.error());
                           return criar_bandeja(janela_principal, icone_bandeja, *menu);
                       },
                       [&] { return iniciar_ciclo(*app); }};
    if (auto preparado = preparar_app(*app, passos, chamado.argumentos); !preparado)
        falhar(preparado.error());

    MSG mensagem;
    while (GetMessageW(&mensagem, nullptr, 0, 0) > 0) {
        TranslateMessage(&mensagem);
        DispatchMessageW(&mensagem);
    }
    return 0;
}
