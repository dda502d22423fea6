#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "comum/catalogo.h"
#include "comum/regras.h"

namespace nuvra {

namespace {

// The deepest nesting a signed text may have, the outermost array or object counting as 1.
constexpr std::size_t profundidade_maxima = 127;

constexpr std::array<std::string_view, 10> campos = {
    "id", "nome", "descricao", "matiz", "versao", "url", "sha256", "tamanho", "exe", "notas"};
enum Campo { id, nome, descricao, matiz, versao, url, sha256, tamanho, exe, notas };

bool obrigatorio(std::size_t campo) {
    return campo != descricao && campo != matiz && campo != tamanho && campo != notas;
}

// The nearest 32-bit float to the number as written; beyond the float range, an infinity of
// its sign (the reader has already refused what lies beyond the double range).
std::optional<float> ler_matiz(const ValorJson& v) {
    if (v.tipo != ValorJson::Tipo::numero) return std::nullopt;
    float f = 0;
    const char* fim = v.texto.data() + v.texto.size();
    const auto [ptr, ec] = std::from_chars(v.texto.data(), fim, f);
    if (ptr != fim) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        const float limite = std::abs(v.real) >= 1 ? std::numeric_limits<float>::infinity() : 0.0f;
        return std::copysign(limite, static_cast<float>(v.real));
    }
    if (ec != std::errc()) return std::nullopt;
    return f;
}

bool atribuir(AppCatalogo& app, std::size_t campo, const ValorJson& v) {
    if (campo == matiz) {
        const auto f = ler_matiz(v);
        if (!f) return false;
        app.matiz = *f;
        return true;
    }
    if (campo == tamanho) {
        if (v.tipo != ValorJson::Tipo::numero || v.numero != ValorJson::Numero::sem_sinal)
            return false;
        app.tamanho = v.sem_sinal;
        return true;
    }
    if (v.tipo != ValorJson::Tipo::texto) return false;
    std::string* destino[] = {&app.id,  &app.nome,   &app.descricao, nullptr,  &app.versao,
                              &app.url, &app.sha256, nullptr,        &app.exe, &app.notas};
    *destino[campo] = v.texto;
    return true;
}

std::optional<AppCatalogo> ler_app(const ValorJson& v) {
    AppCatalogo app;
    if (v.tipo == ValorJson::Tipo::lista) {
        if (v.itens.size() < 9 || v.itens.size() > 10) return std::nullopt;
        for (std::size_t i = 0; i < v.itens.size(); ++i)
            if (!atribuir(app, i, v.itens[i])) return std::nullopt;
        return app;
    }
    if (v.tipo != ValorJson::Tipo::objeto) return std::nullopt;
    std::array<bool, campos.size()> visto{};
    for (const auto& [nome_membro, valor] : v.membros) {
        for (std::size_t c = 0; c < campos.size(); ++c) {
            if (nome_membro != campos[c]) continue;
            if (visto[c] || !atribuir(app, c, valor)) return std::nullopt;
            visto[c] = true;
        }
    }
    for (std::size_t c = 0; c < campos.size(); ++c)
        if (obrigatorio(c) && !visto[c]) return std::nullopt;
    return app;
}

// The `apps` value of a manifest: the member of an object, or the one element of an array.
const ValorJson* achar_apps(const ValorJson& raiz) {
    if (raiz.tipo == ValorJson::Tipo::lista)
        return raiz.itens.size() == 1 ? &raiz.itens[0] : nullptr;
    if (raiz.tipo != ValorJson::Tipo::objeto) return nullptr;
    const ValorJson* apps = nullptr;
    for (const auto& [nome_membro, valor] : raiz.membros) {
        if (nome_membro != "apps") continue;
        if (apps) return nullptr;
        apps = &valor;
    }
    return apps;
}

}  // namespace

Resultado<std::vector<AppCatalogo>> ler_lista_apps(const ValorJson& apps) {
    if (apps.tipo != ValorJson::Tipo::lista) return falha(std::string(texto_formato_inesperado));
    std::vector<AppCatalogo> lista;
    lista.reserve(apps.itens.size());
    for (const auto& item : apps.itens) {
        auto app = ler_app(item);
        if (!app) return falha(std::string(texto_formato_inesperado));
        lista.push_back(std::move(*app));
    }
    return lista;
}

Resultado<std::vector<AppCatalogo>> ler_manifesto(std::string_view manifesto) {
    const auto raiz = ler_json_estrito(manifesto, profundidade_maxima);
    if (!raiz) return falha(std::string(texto_formato_inesperado));
    const ValorJson* apps = achar_apps(*raiz);
    if (!apps) return falha(std::string(texto_formato_inesperado));
    auto lista = ler_lista_apps(*apps);
    if (!lista) return lista;
    for (const auto& app : *lista)
        if (!id_valido(app.id) || !versao_valida(app.versao) || !exe_valido(app.exe))
            return falha(std::string(texto_dados_invalidos));
    return lista;
}

}  // namespace nuvra
