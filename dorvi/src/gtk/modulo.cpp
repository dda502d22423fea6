// Entry of the window module, loaded by NuvraDorvi only in the first instance.
#include "dorvi/src/gtk/inicializacao.h"

extern "C" __attribute__((visibility("default"))) void nuvra_dorvi_iniciar(GApplication* app) {
    nuvra::dorvi::iniciar_primeira_instancia(app);
}
