#include "dorvi/src/instalados.h"

#include <string>

#include "comum/regras.h"
#include "dorvi/src/dados.h"
#include "plataforma/ambiente.h"
#include "plataforma/arquivo.h"
#include "plataforma/pastas.h"
#include "plataforma/programa.h"

namespace nuvra::dorvi {

namespace {

// Only such an id is joined to a path: on Windows "com1" would open the device.
bool id_de_pasta(std::string_view id) {
    return id_valido(id) && !plataforma::nome_de_dispositivo(id);
}

}  // namespace

std::optional<std::filesystem::path> raiz_apps() {
    if (plataforma::variavel_ambiente("NUVRA_APPS_LOCAL")) {
        const auto dados = pasta_dados();
        if (!dados) return std::nullopt;
        return *dados / "apps";
    }
    return raiz_programas(plataforma::variavel_ambiente("ProgramFiles"),
                          plataforma::pasta_programas_padrao());
}

std::optional<Instalado> ler_instalado(std::string_view id) {
    if (!id_de_pasta(id)) return std::nullopt;
    const auto raiz = raiz_apps();
    if (!raiz) return std::nullopt;
    return registro_atual(pasta_programa(*raiz, id));
}

Resultado<void> abrir_programa(std::string_view id) {
    if (!id_de_pasta(id)) return falha(std::string(texto_programa_invalido));
    const auto registro = ler_instalado(id);
    if (!registro) return falha(std::string(texto_programa_nao_instalado));
    const auto raiz = raiz_apps();
    if (!raiz) return falha(std::string(texto_nao_abriu));
    const auto programa =
        caminho_programa(pasta_programa(*raiz, id), registro->versao, registro->exe);
    const auto pasta = programa.has_parent_path() ? programa.parent_path() : programa;
    if (!plataforma::iniciar_programa(programa, pasta)) return falha(std::string(texto_nao_abriu));
    return {};
}

}  // namespace nuvra::dorvi
