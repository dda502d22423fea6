// The installer service's entry: wires the host to the socket server.
#include "servico/src/host.h"

int main(int argc, char** argv) {
    return nuvra::servico::iniciar_servico({argv, argv + argc});
}
