// NuvraDorvi: one instance per session. A later launch hands its command line to the first one
// and ends; it links only GIO so that it starts fast. The first one loads the window module
// (GTK, the web view and the core) from beside the executable.
#include <string>

#include <dlfcn.h>
#include <gio/gio.h>

#include "dorvi/config/aplicativo.h"
#include "dorvi/src/falha_inicio.h"
#include "plataforma/processo.h"

namespace {

void carregar_janela(GApplication* aplicacao, gpointer) {
    const auto exe = nuvra::plataforma::caminho_executavel();
    const std::string modulo =
        (exe.empty() ? std::string(".") : exe.parent_path().string()) + "/libnuvra-dorvi-janela.so";
    // Lazy binding, as a linked executable gets: binding every call of the libraries that are
    // not linked for immediate binding delays the first window.
    void* biblioteca = dlopen(modulo.c_str(), RTLD_LAZY | RTLD_LOCAL);
    auto iniciar =
        biblioteca
            ? reinterpret_cast<void (*)(GApplication*)>(dlsym(biblioteca, "nuvra_dorvi_iniciar"))
            : nullptr;
    if (!iniciar) {
        const char* erro = dlerror();
        nuvra::dorvi::falhar_inicio(erro ? erro : "");
    }
    iniciar(aplicacao);
}

// GApplication's own reading of the command line drops "--" and acts on options of its own
// (--gapplication-service); the arguments must reach the first instance as they were given.
gboolean sem_leitura_propria(GApplication*, gchar***, int*) {
    return FALSE;
}

}  // namespace

struct AplicacaoDorvi {
    GApplication pai;
};
struct AplicacaoDorviClass {
    GApplicationClass pai;
};
G_DEFINE_TYPE(AplicacaoDorvi, aplicacao_dorvi, G_TYPE_APPLICATION)

static void aplicacao_dorvi_class_init(AplicacaoDorviClass* classe) {
    G_APPLICATION_CLASS(classe)->local_command_line = sem_leitura_propria;
}

static void aplicacao_dorvi_init(AplicacaoDorvi*) {}

int main(int argc, char** argv) {
    const std::string id(nuvra::dorvi::config::identificador);
    auto* aplicacao =
        G_APPLICATION(g_object_new(aplicacao_dorvi_get_type(), "application-id", id.c_str(),
                                   "flags", G_APPLICATION_HANDLES_COMMAND_LINE, nullptr));
    g_signal_connect(aplicacao, "startup", G_CALLBACK(carregar_janela), nullptr);
    return g_application_run(aplicacao, argc, argv);
}
