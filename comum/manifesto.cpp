#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "comum/catalogo_etapas.h"
#include "comum/json_estrito.h"
#include "comum/regras.h"

namespace nuvra {

namespace {

// The deepest nesting a signed text may have, the outermost array or object counting as 1.
constexpr std::size_t profundidade_maxima = 127;

using Tipo = ValorJson::Tipo;

constexpr std::array<std::string_view, 10> campos = {
    "id", "nome", "descricao", "matiz", "versao", "url", "sha256", "tamanho", "exe", "notas"};
enum Campo { id, nome, descricao, matiz, versao, url, sha256, tamanho, exe, notas };
constexpr std::size_t nenhum = campos.size();

bool obrigatorio(std::size_t campo) {
    return campo != descricao && campo != matiz && campo != tamanho && campo != notas;
}

// The nearest 32-bit float to the number as written; beyond the float range, an infinity of
// its sign (the reading has already refused what lies beyond the double range).
std::optional<float> ler_matiz(const ValorLido& v) {
    if (v.tipo != Tipo::numero) return std::nullopt;
    const std::string& texto = *v.texto;
    float f = 0;
    const char* fim = texto.data() + texto.size();
    const auto [ptr, ec] = std::from_chars(texto.data(), fim, f);
    if (ptr != fim) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        const float limite = std::abs(v.real) >= 1 ? std::numeric_limits<float>::infinity() : 0.0f;
        return std::copysign(limite, static_cast<float>(v.real));
    }
    if (ec != std::errc()) return std::nullopt;
    return f;
}

// One field of an entry from its value: a string field takes only a string, `tamanho` only a
// non-negative integer as written, `matiz` any number.
bool atribuir(AppCatalogo& app, std::size_t campo, const ValorLido& v) {
    if (campo == matiz) {
        const auto f = ler_matiz(v);
        if (!f) return false;
        app.matiz = *f;
        return true;
    }
    if (campo == tamanho) {
        if (v.tipo != Tipo::numero || v.numero != ValorJson::Numero::sem_sinal) return false;
        app.tamanho = v.sem_sinal;
        return true;
    }
    if (v.tipo != Tipo::texto) return false;
    std::string* textos[] = {&app.id,  &app.nome,   &app.descricao, nullptr,  &app.versao,
                             &app.url, &app.sha256, nullptr,        &app.exe, &app.notas};
    textos[campo]->assign(*v.texto);
    return true;
}

// Reads the manifest's values as they come, straight into the entries: the manifest is an
// object whose one `apps` member is the list, or an array holding only the list; each entry an
// object of named fields or an array of them in order.
class LeitorManifesto final : public EventosJson {
  public:
    std::vector<AppCatalogo> apps;

    bool valor(ValorLido& v) override {
        const bool abre = v.tipo == Tipo::lista || v.tipo == Tipo::objeto;
        if (pular_ > 0 || pular_proximo_) {
            pular_proximo_ = false;
            if (abre) ++pular_;
            return true;
        }
        switch (onde_) {
            case Onde::inicio:
                if (!abre) return false;
                onde_ = raiz_ = v.tipo == Tipo::objeto ? Onde::raiz_objeto : Onde::raiz_lista;
                return true;
            case Onde::raiz_objeto:  // the value of `apps`
            case Onde::raiz_lista:   // its one element
                if (v.tipo != Tipo::lista || lista_lida_) return false;
                onde_ = Onde::lista;
                return true;
            case Onde::lista:
                if (!abre) return false;
                apps.emplace_back();
                visto_ = {};
                campo_ = 0;
                onde_ = v.tipo == Tipo::objeto ? Onde::entrada_objeto : Onde::entrada_lista;
                return true;
            case Onde::entrada_objeto:
                return atribuir(apps.back(), campo_, v);
            case Onde::entrada_lista:
                if (campo_ == nenhum) return false;
                return atribuir(apps.back(), campo_++, v);
        }
        return false;
    }

    bool nome(std::string& nome) override {
        if (pular_ > 0) return true;
        if (onde_ == Onde::raiz_objeto) {
            pular_proximo_ = nome != "apps";
            return true;
        }
        // In an entry: one of the fields, each at most once, or a member to skip.
        campo_ = nenhum;
        for (std::size_t c = 0; c < campos.size(); ++c)
            if (campos[c] == nome) campo_ = c;
        if (campo_ == nenhum) {
            pular_proximo_ = true;
            return true;
        }
        if (visto_[campo_]) return false;
        visto_[campo_] = true;
        return true;
    }

    bool fim() override {
        if (pular_ > 0) {
            --pular_;
            return true;
        }
        switch (onde_) {
            case Onde::entrada_objeto:
                for (std::size_t c = 0; c < campos.size(); ++c)
                    if (obrigatorio(c) && !visto_[c]) return false;
                onde_ = Onde::lista;
                return true;
            case Onde::entrada_lista:
                if (campo_ < 9) return false;
                onde_ = Onde::lista;
                return true;
            case Onde::lista:
                lista_lida_ = true;
                onde_ = raiz_;
                return true;
            default:  // the manifest itself
                return lista_lida_;
        }
    }

  private:
    enum class Onde { inicio, raiz_objeto, raiz_lista, lista, entrada_objeto, entrada_lista };

    Onde onde_ = Onde::inicio;
    Onde raiz_ = Onde::inicio;
    bool lista_lida_ = false;
    // A value to skip whole, and how deep inside one the reading is.
    bool pular_proximo_ = false;
    std::size_t pular_ = 0;
    // The entry being read: its next field (in an array) or the one named (in an object).
    std::size_t campo_ = 0;
    std::array<bool, campos.size()> visto_{};
};

}  // namespace

Resultado<std::vector<AppCatalogo>> ler_manifesto(std::string_view manifesto) {
    LeitorManifesto leitor;
    if (!ler_json_estrito(manifesto, profundidade_maxima, leitor))
        return falha(std::string(texto_formato_inesperado));
    for (const auto& app : leitor.apps)
        if (!id_valido(app.id) || !versao_valida(app.versao) || !exe_valido(app.exe))
            return falha(std::string(texto_dados_invalidos));
    return std::move(leitor.apps);
}

}  // namespace nuvra
