#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "comum/catalogo.h"
#include "comum/regras.h"
#include "plataforma/paginas.h"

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
std::optional<float> ler_matiz(const ValorCursor& v) {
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

bool atribuir(AppCatalogo& app, std::size_t campo, const ValorCursor& v) {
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
    destino[campo]->assign(v.texto);
    return true;
}

// A tree value seen as the cursor shows it, so both readers share one set of field rules.
ValorCursor vista(const ValorJson& v) {
    ValorCursor c;
    c.tipo = v.tipo;
    c.numero = v.numero;
    c.sem_sinal = v.sem_sinal;
    c.real = v.real;
    c.texto = v.texto;
    return c;
}

std::size_t campo_de(std::string_view nome) {
    return static_cast<std::size_t>(std::find(campos.begin(), campos.end(), nome) - campos.begin());
}

bool completo(const std::array<bool, campos.size()>& visto) {
    for (std::size_t c = 0; c < campos.size(); ++c)
        if (obrigatorio(c) && !visto[c]) return false;
    return true;
}

std::optional<AppCatalogo> ler_app(const ValorJson& v) {
    AppCatalogo app;
    if (v.tipo == ValorJson::Tipo::lista) {
        if (v.itens.size() < 9 || v.itens.size() > 10) return std::nullopt;
        for (std::size_t i = 0; i < v.itens.size(); ++i)
            if (!atribuir(app, i, vista(v.itens[i]))) return std::nullopt;
        return app;
    }
    if (v.tipo != ValorJson::Tipo::objeto) return std::nullopt;
    std::array<bool, campos.size()> visto{};
    for (const auto& [nome_membro, valor] : v.membros) {
        const auto c = campo_de(nome_membro);
        if (c == campos.size()) continue;
        if (visto[c] || !atribuir(app, c, vista(valor))) return std::nullopt;
        visto[c] = true;
    }
    if (!completo(visto)) return std::nullopt;
    return app;
}

// The same entry read from the cursor, after its opening.
bool ler_app(CursorJson& cursor, const ValorCursor& aberto, AppCatalogo& app) {
    ValorCursor v;
    if (aberto.tipo == ValorJson::Tipo::lista) {
        std::size_t n = 0;
        for (; cursor.item(); ++n)
            if (n == campos.size() || !cursor.ler(v) || !atribuir(app, n, v)) return false;
        return !cursor.falhou() && n >= 9;
    }
    if (aberto.tipo != ValorJson::Tipo::objeto) return false;
    std::array<bool, campos.size()> visto{};
    std::string_view nome;
    while (cursor.membro(nome)) {
        const auto c = campo_de(nome);
        if (!cursor.ler(v)) return false;
        if (c == campos.size()) {
            if (!cursor.pular(v)) return false;
            continue;
        }
        if (visto[c] || !atribuir(app, c, v)) return false;
        visto[c] = true;
    }
    return !cursor.falhou() && completo(visto);
}

// Positions the cursor on the `apps` value of a manifest: the member of an object, or the one
// element of an array; then reads the rest of the manifest.
Resultado<std::vector<AppCatalogo>> ler_raiz(CursorJson& cursor) {
    const auto inesperado = falha(std::string(texto_formato_inesperado));
    ValorCursor v;
    if (!cursor.ler(v)) return inesperado;
    if (v.tipo == ValorJson::Tipo::lista) {
        if (!cursor.item()) return inesperado;
        auto apps = ler_lista_apps(cursor);
        if (!apps || cursor.item() || cursor.falhou()) return inesperado;
        return apps;
    }
    if (v.tipo != ValorJson::Tipo::objeto) return inesperado;
    std::optional<std::vector<AppCatalogo>> apps;
    std::string_view nome;
    while (cursor.membro(nome)) {
        if (nome != "apps") {
            if (!cursor.ler(v) || !cursor.pular(v)) return inesperado;
            continue;
        }
        auto lista = ler_lista_apps(cursor);
        if (apps || !lista) return inesperado;
        apps = std::move(*lista);
    }
    if (cursor.falhou() || !apps) return inesperado;
    return std::move(*apps);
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

Resultado<std::vector<AppCatalogo>> ler_lista_apps(CursorJson& cursor) {
    const auto inesperado = falha(std::string(texto_formato_inesperado));
    ValorCursor v;
    if (!cursor.ler(v) || v.tipo != ValorJson::Tipo::lista) return inesperado;
    std::vector<AppCatalogo> lista;
    while (cursor.item()) {
        const auto antes = cursor.lidos();
        if (!cursor.ler(v) || !ler_app(cursor, v, lista.emplace_back())) return inesperado;
        // The first entry's length foretells about how many follow: growing step by step would
        // leave each earlier buffer touched and dropped, and fresh pages cost dear.
        if (lista.size() == 1) {
            lista.reserve(1 + cursor.restantes() / (cursor.lidos() - antes));
            plataforma::preparar_escrita(lista.data() + 1,
                                         (lista.capacity() - 1) * sizeof(AppCatalogo));
        }
    }
    if (cursor.falhou()) return inesperado;
    if (lista.capacity() > 2 * lista.size()) lista.shrink_to_fit();
    return lista;
}

// One pass over the text, without a tree: a catalogue of thousands of entries is read by each
// install request, and a tree of every value costs several times the reading itself.
Resultado<std::vector<AppCatalogo>> ler_manifesto(std::string_view manifesto) {
    CursorJson cursor(manifesto, profundidade_maxima);
    auto lista = ler_raiz(cursor);
    if (!lista || !cursor.fim()) return falha(std::string(texto_formato_inesperado));
    for (const auto& app : *lista)
        if (!id_valido(app.id) || !versao_valida(app.versao) || !exe_valido(app.exe))
            return falha(std::string(texto_dados_invalidos));
    return lista;
}

}  // namespace nuvra
