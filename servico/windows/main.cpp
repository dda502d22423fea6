// The installer service's entry on Windows: wide arguments, as UTF-8, to the host.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/windows/texto_largo.h"
#include "plataforma/bibliotecas.h"
#include "servico/src/host.h"

int wmain(int argc, wchar_t** argv) {
    nuvra::plataforma::restringir_busca_de_bibliotecas();
    // Lines end in a line feed alone, as on every system, never in a carriage return too.
    _setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::string> argumentos;
    for (int i = 0; i < argc; ++i)
        // An argument that is not valid UTF-16 is no option of ours.
        argumentos.push_back(nuvra::utf8_de_utf16(argv[i]).value_or(std::string()));
    return nuvra::servico::iniciar_servico(argumentos);
}
