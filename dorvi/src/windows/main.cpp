// NuvraDorvi.exe: one instance per Windows session. A later launch hands its command line to the
// first one and ends with 0 before it builds anything; the first one runs the window, the tray
// and the core on this thread's message loop.
#include <windows.h>

#include <process.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "dorvi/src/argumentos.h"
#include "dorvi/src/ciclo.h"
#include "dorvi/src/inicio.h"
#include "dorvi/src/windows/aplicativo_windows.h"
#include "dorvi/src/windows/bandeja.h"
#include "dorvi/src/windows/instancia.h"
#include "dorvi/src/windows/janela.h"
#include "dorvi/src/windows/vista_web.h"
#include "plataforma/bibliotecas.h"

namespace {

using namespace nuvra::dorvi;

[[noreturn]] void falhar(const std::string& descricao) {
    std::fprintf(stderr, "erro ao iniciar o Nuvra Dorvi: %s\n", descricao.c_str());
    std::fflush(stderr);
    std::exit(1);
}

unsigned __stdcall ciclo_de_atualizacao(void* app) {
    vigiar_atualizacoes(*static_cast<Aplicativo*>(app));
    return 0;
}

void iniciar_ciclo(Aplicativo& app) {
    const auto thread = _beginthreadex(nullptr, 2 * 1024 * 1024, ciclo_de_atualizacao, &app,
                                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == 0) falhar(nuvra::texto_erro_sistema(errno));
    CloseHandle(reinterpret_cast<HANDLE>(thread));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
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
    app->definir_janela(*janela, criar_vista_web(*janela));

    registrar_inicio();
    auto menu = criar_menu_bandeja();
    if (!menu) falhar(menu.error());
    if (auto bandeja = criar_bandeja(*janela, *icone, *menu); !bandeja) falhar(bandeja.error());
    tratar_argumentos(*app, chamado.argumentos);
    iniciar_ciclo(*app);

    MSG mensagem;
    while (GetMessageW(&mensagem, nullptr, 0, 0) > 0) {
        TranslateMessage(&mensagem);
        DispatchMessageW(&mensagem);
    }
    return 0;
}
