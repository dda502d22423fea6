#include "dorvi/src/item_catalogo.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "comum/regras.h"

namespace nuvra::dorvi {

nlohmann::ordered_json matiz_json(float matiz) {
    if (!std::isfinite(matiz)) return nullptr;
    // The float's own shortest digits, carried by the double nearest to them: the writer then
    // prints those digits again, and adds ".0" to a whole number.
    char texto[64];
    const auto fim = std::to_chars(texto, texto + sizeof texto - 1, matiz).ptr;
    *fim = '\0';
    return std::strtod(texto, nullptr);
}

nlohmann::ordered_json item_catalogo(const AppCatalogo& app,
                                     const std::optional<Instalado>& instalado) {
    nlohmann::ordered_json item;
    item["id"] = app.id;
    item["nome"] = app.nome;
    item["descricao"] = app.descricao;
    item["matiz"] = matiz_json(app.matiz);
    item["versao"] = app.versao;
    item["url"] = app.url;
    item["sha256"] = app.sha256;
    item["tamanho"] = app.tamanho;
    item["exe"] = app.exe;
    item["notas"] = app.notas;
    item["instalado"] = instalado ? escrever_instalado(*instalado) : nullptr;
    item["atualizar"] = instalado.has_value() && versao_mais_nova(app.versao, instalado->versao);
    return item;
}

}  // namespace nuvra::dorvi
