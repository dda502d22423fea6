// The manifest reader on arbitrary bytes: it never crashes, what it accepts obeys the rules, and
// the entries it accepts, written out again as a manifest, read back the same.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "comum/catalogo_etapas.h"
#include "comum/regras.h"

namespace {

bool iguais(const nuvra::AppCatalogo& a, const nuvra::AppCatalogo& b) {
    return a.id == b.id && a.nome == b.nome && a.descricao == b.descricao &&
           std::memcmp(&a.matiz, &b.matiz, sizeof a.matiz) == 0 && a.versao == b.versao &&
           a.url == b.url && a.sha256 == b.sha256 && a.tamanho == b.tamanho && a.exe == b.exe &&
           a.notas == b.notas;
}

// The entries as a manifest of objects; a hue written as the float it holds (an infinity has no
// JSON form, so it stays out and reads back as 0).
std::string escrever(const std::vector<nuvra::AppCatalogo>& apps) {
    nlohmann::json lista = nlohmann::json::array();
    for (const auto& a : apps) {
        nlohmann::json e = {{"id", a.id},           {"nome", a.nome}, {"descricao", a.descricao},
                            {"versao", a.versao},   {"url", a.url},   {"sha256", a.sha256},
                            {"tamanho", a.tamanho}, {"exe", a.exe},   {"notas", a.notas}};
        if (std::isfinite(a.matiz)) e["matiz"] = a.matiz;
        lista.push_back(std::move(e));
    }
    return nlohmann::json{{"apps", lista}}.dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
    const auto apps = nuvra::ler_manifesto(texto);
    if (!apps) {
        if (apps.error() != nuvra::texto_formato_inesperado &&
            apps.error() != nuvra::texto_dados_invalidos)
            std::abort();
        return 0;
    }
    for (const auto& app : *apps)
        if (!nuvra::id_valido(app.id) || !nuvra::versao_valida(app.versao) ||
            !nuvra::exe_valido(app.exe))
            std::abort();
    const auto de_novo = nuvra::ler_manifesto(escrever(*apps));
    if (!de_novo || de_novo->size() != apps->size()) std::abort();
    for (std::size_t i = 0; i < apps->size(); ++i) {
        auto esperado = (*apps)[i];
        if (!std::isfinite(esperado.matiz)) esperado.matiz = 0;
        if (!iguais(esperado, (*de_novo)[i])) std::abort();
    }
    return 0;
}
