#include "servico/src/atalho.h"

#include "comum/instalado.h"
#include "comum/regras.h"
#include "plataforma/atalho.h"
#include "plataforma/processo.h"

namespace nuvra::servico {

namespace fs = std::filesystem;

namespace {

fs::path icone_do_programa(const Raizes& raizes, std::string_view id, const fs::path& alvo) {
    if (!id_valido(id)) return alvo;
    const fs::path pasta = pasta_programa(raizes.programas, id);
    const auto registro = registro_atual(pasta);
    if (!registro) return alvo;
    return caminho_programa(pasta, registro->versao, registro->exe);
}

}  // namespace

void criar_atalho(const Raizes& raizes, std::string_view id, std::string_view nome) {
    if (!raizes.menu_iniciar || !id_valido(id)) return;
    const fs::path alvo = raizes.pasta_exe / plataforma::nome_de_executavel(nome_aplicativo);
    plataforma::criar_atalho(*raizes.menu_iniciar, {std::string(nome), alvo, std::string(id),
                                                    icone_do_programa(raizes, id, alvo)});
}

void remover_atalhos(const Raizes& raizes, std::string_view id) {
    if (raizes.menu_iniciar) plataforma::remover_atalhos(*raizes.menu_iniciar, id);
}

}  // namespace nuvra::servico
