#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "comum/catalogo.h"
#include "comum/json_cursor.h"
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

// Where the texts of the entries being read go: each into its own string.
struct Copias {
    bool guardar(std::string& destino, std::string_view texto) {
        destino.assign(texto);
        return true;
    }
};

// Or left where they lie: a text without escapes views the manifest; one the cursor resolved is
// copied into one buffer, which never fills, since resolving only shortens a text.
class NoLugar {
  public:
    explicit NoLugar(std::string_view manifesto) : manifesto_(manifesto) {}

    bool guardar(std::string_view& destino, std::string_view texto) {
        const auto no_manifesto = [&](const char* p) {
            return !std::less<>()(p, manifesto_.data()) &&
                   !std::less<>()(manifesto_.data() + manifesto_.size(), p);
        };
        if (texto.empty() ||
            (no_manifesto(texto.data()) && no_manifesto(texto.data() + texto.size()))) {
            destino = texto;
            return true;
        }
        if (!resolvidos_) resolvidos_ = std::make_unique_for_overwrite<char[]>(manifesto_.size());
        if (texto.size() > manifesto_.size() - usados_) return false;
        char* livre = resolvidos_.get() + usados_;
        std::memcpy(livre, texto.data(), texto.size());
        usados_ += texto.size();
        destino = std::string_view(livre, texto.size());
        return true;
    }

    std::unique_ptr<char[]> soltar() { return std::move(resolvidos_); }

  private:
    std::string_view manifesto_;
    std::unique_ptr<char[]> resolvidos_;
    std::size_t usados_ = 0;
};

template <class Texto, class Destino>
bool atribuir(CamposApp<Texto>& app, std::size_t campo, const ValorCursor& v, Destino& destino) {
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
    Texto* textos[] = {&app.id,  &app.nome,   &app.descricao, nullptr,  &app.versao,
                       &app.url, &app.sha256, nullptr,        &app.exe, &app.notas};
    return destino.guardar(*textos[campo], v.texto);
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

// Entries usually name their fields in one order: the search starts after the field last found.
class Campos {
  public:
    std::size_t de(std::string_view nome) {
        for (std::size_t i = 0; i < campos.size(); ++i) {
            const std::size_t c = (proximo_ + i) % campos.size();
            if (campos[c] == nome) {
                proximo_ = c + 1;
                return c;
            }
        }
        return campos.size();
    }

  private:
    std::size_t proximo_ = 0;
};

bool completo(const std::array<bool, campos.size()>& visto) {
    for (std::size_t c = 0; c < campos.size(); ++c)
        if (obrigatorio(c) && !visto[c]) return false;
    return true;
}

std::optional<AppCatalogo> ler_app(const ValorJson& v) {
    AppCatalogo app;
    Copias copias;
    if (v.tipo == ValorJson::Tipo::lista) {
        if (v.itens.size() < 9 || v.itens.size() > 10) return std::nullopt;
        for (std::size_t i = 0; i < v.itens.size(); ++i)
            if (!atribuir(app, i, vista(v.itens[i]), copias)) return std::nullopt;
        return app;
    }
    if (v.tipo != ValorJson::Tipo::objeto) return std::nullopt;
    std::array<bool, campos.size()> visto{};
    Campos nomes;
    for (const auto& [nome_membro, valor] : v.membros) {
        const auto c = nomes.de(nome_membro);
        if (c == campos.size()) continue;
        if (visto[c] || !atribuir(app, c, vista(valor), copias)) return std::nullopt;
        visto[c] = true;
    }
    if (!completo(visto)) return std::nullopt;
    return app;
}

// The cursor's reading of a manifest into entries of one kind, their texts kept by `Destino`.
template <class Texto, class Destino>
class Leitor {
  public:
    Leitor(std::string_view manifesto, Destino& destino)
        : cursor_(manifesto, profundidade_maxima), destino_(destino) {}

    Resultado<std::vector<CamposApp<Texto>>> ler() {
        auto lista = ler_raiz();
        if (!lista || !cursor_.fim()) return falha(std::string(texto_formato_inesperado));
        for (const auto& app : *lista)
            if (!id_valido(app.id) || !versao_valida(app.versao) || !exe_valido(app.exe))
                return falha(std::string(texto_dados_invalidos));
        return lista;
    }

  private:
    using Lista = std::vector<CamposApp<Texto>>;

    // The entry after its opening.
    bool ler_app(const ValorCursor& aberto, CamposApp<Texto>& app) {
        ValorCursor v;
        if (aberto.tipo == ValorJson::Tipo::lista) {
            std::size_t n = 0;
            for (; cursor_.item(); ++n)
                if (n == campos.size() || !cursor_.ler(v) || !atribuir(app, n, v, destino_))
                    return false;
            return !cursor_.falhou() && n >= 9;
        }
        if (aberto.tipo != ValorJson::Tipo::objeto) return false;
        std::array<bool, campos.size()> visto{};
        std::string_view nome;
        while (cursor_.membro(nome)) {
            const auto c = nomes_.de(nome);
            if (!cursor_.ler(v)) return false;
            if (c == campos.size()) {
                if (!cursor_.pular(v)) return false;
                continue;
            }
            if (visto[c] || !atribuir(app, c, v, destino_)) return false;
            visto[c] = true;
        }
        return !cursor_.falhou() && completo(visto);
    }

    Resultado<Lista> ler_lista() {
        const auto inesperado = falha(std::string(texto_formato_inesperado));
        ValorCursor v;
        if (!cursor_.ler(v) || v.tipo != ValorJson::Tipo::lista) return inesperado;
        Lista lista;
        while (cursor_.item()) {
            const auto antes = cursor_.lidos();
            if (!cursor_.ler(v) || !ler_app(v, lista.emplace_back())) return inesperado;
            // The first entry's length foretells about how many follow: growing step by step
            // would leave each earlier buffer touched and dropped, and fresh pages cost dear.
            if (lista.size() == 1) {
                lista.reserve(1 + cursor_.restantes() / (cursor_.lidos() - antes));
                plataforma::preparar_escrita(lista.data() + 1,
                                             (lista.capacity() - 1) * sizeof(lista[0]));
            }
        }
        if (cursor_.falhou()) return inesperado;
        if (lista.capacity() > 2 * lista.size()) lista.shrink_to_fit();
        return lista;
    }

    // The `apps` value of a manifest: the member of an object, or the one element of an array;
    // then the rest of the manifest.
    Resultado<Lista> ler_raiz() {
        const auto inesperado = falha(std::string(texto_formato_inesperado));
        ValorCursor v;
        if (!cursor_.ler(v)) return inesperado;
        if (v.tipo == ValorJson::Tipo::lista) {
            if (!cursor_.item()) return inesperado;
            auto apps = ler_lista();
            if (!apps || cursor_.item() || cursor_.falhou()) return inesperado;
            return apps;
        }
        if (v.tipo != ValorJson::Tipo::objeto) return inesperado;
        std::optional<Lista> apps;
        std::string_view nome;
        while (cursor_.membro(nome)) {
            if (nome != "apps") {
                if (!cursor_.ler(v) || !cursor_.pular(v)) return inesperado;
                continue;
            }
            auto lista = ler_lista();
            if (apps || !lista) return inesperado;
            apps = std::move(*lista);
        }
        if (cursor_.falhou() || !apps) return inesperado;
        return std::move(*apps);
    }

    CursorJson cursor_;
    Destino& destino_;
    Campos nomes_;
};

}  // namespace

AppCatalogo possuir(const VistaApp& v) {
    return {std::string(v.id),     std::string(v.nome), std::string(v.descricao), v.matiz,
            std::string(v.versao), std::string(v.url),  std::string(v.sha256),    v.tamanho,
            std::string(v.exe),    std::string(v.notas)};
}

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

// One pass over the text, without a tree: a catalogue of thousands of entries is read by each
// install request, and a tree of every value costs several times the reading itself.
Resultado<std::vector<AppCatalogo>> ler_manifesto(std::string_view manifesto) {
    Copias copias;
    return Leitor<std::string, Copias>(manifesto, copias).ler();
}

Resultado<CatalogoLido> ler_manifesto_no_lugar(std::string_view manifesto) {
    NoLugar no_lugar(manifesto);
    auto apps = Leitor<std::string_view, NoLugar>(manifesto, no_lugar).ler();
    if (!apps) return falha(std::move(apps.error()));
    return CatalogoLido{std::move(*apps), no_lugar.soltar()};
}

}  // namespace nuvra
