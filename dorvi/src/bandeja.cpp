#include "dorvi/src/bandeja.h"

namespace nuvra::dorvi {

void ao_clicar_bandeja(Aplicativo& app, EventoBandeja evento) {
    if (evento == EventoBandeja::esquerdo_solto) app.mostrar_janela();
}

void ao_escolher_menu(Aplicativo& app, std::string_view id) {
    if (id == "abrir")
        app.mostrar_janela();
    else if (id == "fechar")
        app.encerrar(0);
}

}  // namespace nuvra::dorvi
