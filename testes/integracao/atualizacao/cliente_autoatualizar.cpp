// Runs one self-update as the application would, in a process of its own, so that the
// service sees it as its client and waits for it to end. Prints "encerrar <code>" when the
// application is asked to end, then "ok" or "falha: <text>".
//   cliente_autoatualizar <CA file>
#include <iostream>
#include <string_view>

#include "dorvi/src/autoatualizar.h"
#include "dorvi/src/estado.h"
#include "dorvi/src/http.h"

namespace {

class Aplicativo : public nuvra::dorvi::Aplicativo {
  public:
    void emitir(std::string_view, nlohmann::ordered_json) override {}
    void mostrar_janela() override {}
    void encerrar(int codigo) override { std::cout << "encerrar " << codigo << std::endl; }
    nuvra::Resultado<void> abrir_url(const std::string&) override { return {}; }
    void no_principal(std::function<void()> tarefa) override { tarefa(); }
    nuvra::dorvi::Estado& estado() override { return estado_; }

  private:
    nuvra::dorvi::Estado estado_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    nuvra::dorvi::usar_autoridades(argv[1]);
    Aplicativo app;
    auto r = nuvra::dorvi::autoatualizar(app);
    if (r) {
        std::cout << "ok" << std::endl;
    } else {
        std::cout << "falha: " << r.error() << std::endl;
    }
    return 0;
}
