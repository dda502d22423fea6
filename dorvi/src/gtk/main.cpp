// NuvraDorvi: one instance per session. A later launch hands its command line to the first one
// and ends; it links only GIO so that it starts fast. The first one loads the window module
// (GTK, the web view and the core) from beside the executable.
#include <cstdio>
#include <string>

#include <dlfcn.h>
#include <gio/gio.h>

#include "dorvi/config/aplicativo.h"

namespace {

void carregar_janela(GApplication* aplicacao, gpointer) {
    char* exe = g_file_read_link("/proc/self/exe", nullptr);
    char* pasta = g_path_get_dirname(exe ? exe : ".");
    std::string modulo = std::string(pasta) + "/libnuvra-dorvi-janela.so";
    g_free(pasta);
    g_free(exe);
    void* biblioteca = dlopen(modulo.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto iniciar =
        biblioteca
            ? reinterpret_cast<void (*)(GApplication*)>(dlsym(biblioteca, "nuvra_dorvi_iniciar"))
            : nullptr;
    if (!iniciar) {
        std::fprintf(stderr, "erro ao iniciar o Nuvra Dorvi: %s\n", dlerror());
        std::exit(1);
    }
    iniciar(aplicacao);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string id(nuvra::dorvi::config::identificador);
    GApplication* aplicacao = g_application_new(id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
    g_signal_connect(aplicacao, "startup", G_CALLBACK(carregar_janela), nullptr);
    return g_application_run(aplicacao, argc, argv);
}
