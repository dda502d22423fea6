#include "comum/json_estrito.h"

#include <iterator>

#include <nlohmann/json.hpp>

namespace nuvra {

namespace {

// Reads bytes for the parser and records how far it has read, so that each value reported to
// the handler can be placed in the text.
class IteradorContado {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    IteradorContado() = default;
    IteradorContado(const char* p, const char** lido) : p_(p), lido_(lido) {}
    reference operator*() const { return *p_; }
    IteradorContado& operator++() {
        *lido_ = ++p_;
        return *this;
    }
    IteradorContado operator++(int) {
        auto antes = *this;
        ++*this;
        return antes;
    }
    bool operator==(const IteradorContado& o) const { return p_ == o.p_; }

  private:
    const char* p_ = nullptr;
    const char** lido_ = nullptr;
};

bool espaco_json(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Line and column (both from 1, columns in bytes) of byte offsets met in increasing order.
class Localizador {
  public:
    explicit Localizador(std::string_view texto) : texto_(texto) {}
    std::pair<std::size_t, std::size_t> em(std::size_t deslocamento) {
        if (deslocamento < pos_) pos_ = 0, linha_ = 1, coluna_ = 1;
        for (; pos_ < deslocamento && pos_ < texto_.size(); ++pos_) {
            if (texto_[pos_] == '\n') {
                ++linha_, coluna_ = 1;
            } else {
                ++coluna_;
            }
        }
        return {linha_, coluna_};
    }

  private:
    std::string_view texto_;
    std::size_t pos_ = 0, linha_ = 1, coluna_ = 1;
};

std::string com_posicao(std::string descricao, std::pair<std::size_t, std::size_t> onde) {
    return descricao + " at line " + std::to_string(onde.first) + ", column " +
           std::to_string(onde.second);
}

// The parser's events, with the rules it lacks, handed on to the reader's events.
class Estrito {
  public:
    Estrito(std::string_view texto, const char* const& lido, std::size_t profundidade_maxima,
            EventosJson& eventos)
        : texto_(texto), lido_(lido), maxima_(profundidade_maxima), eventos_(eventos) {}

    std::string erro;

    bool null() {
        auto v = novo(ValorJson::Tipo::nulo);
        return eventos_.valor(v);
    }
    bool boolean(bool b) {
        auto v = novo(ValorJson::Tipo::booleano);
        v.booleano = b;
        return eventos_.valor(v);
    }
    // Only a leading minus sign makes the parser report a signed integer ("-0" included).
    bool number_integer(std::int64_t n) {
        auto v = numero(ValorJson::Numero::com_sinal);
        v.com_sinal = n;
        v.real = n == 0 ? -0.0 : static_cast<double>(n);
        return eventos_.valor(v);
    }
    bool number_unsigned(std::uint64_t n) {
        auto v = numero(ValorJson::Numero::sem_sinal);
        v.sem_sinal = n;
        v.real = static_cast<double>(n);
        return eventos_.valor(v);
    }
    // The parser hands over the number with the locale's decimal point in place of ".", and the
    // desktop shell sets the user's locale: restore the text as it stood in the input.
    bool number_float(double d, const std::string& texto) {
        auto v = novo(ValorJson::Tipo::numero);
        v.numero = ValorJson::Numero::fracao;
        v.real = d;
        numero_ = texto;
        for (char& c : numero_)
            if ((c < '0' || c > '9') && c != '-' && c != '+' && c != 'e' && c != 'E') c = '.';
        v.texto = &numero_;
        return eventos_.valor(v);
    }
    bool string(std::string& s) {
        auto v = novo(ValorJson::Tipo::texto);
        v.texto = &s;
        return eventos_.valor(v);
    }
    bool binary(nlohmann::json::binary_t&) { return false; }
    bool start_object(std::size_t) { return abrir(ValorJson::Tipo::objeto); }
    bool start_array(std::size_t) { return abrir(ValorJson::Tipo::lista); }
    bool end_object() { return fechar(); }
    bool end_array() { return fechar(); }
    bool key(std::string& nome) {
        fim_anterior_ = lidos();
        return eventos_.nome(nome);
    }
    // Faults are placed at the start of the token being read when they occurred.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        erro = com_posicao(descricao(e.what()), Localizador(texto_).em(proximo_token()));
        return false;
    }

  private:
    std::size_t lidos() const { return static_cast<std::size_t>(lido_ - texto_.data()); }

    // Only white space, commas and colons stand between one reported token and the next value.
    std::size_t proximo_token() const {
        std::size_t i = fim_anterior_;
        while (i < texto_.size() &&
               (espaco_json(texto_[i]) || texto_[i] == ',' || texto_[i] == ':'))
            ++i;
        return i;
    }

    ValorLido novo(ValorJson::Tipo tipo) {
        ValorLido v;
        v.tipo = tipo;
        v.inicio = proximo_token();
        fim_anterior_ = lidos();
        return v;
    }

    // The parser has read one character past a number; the number's text is taken from the
    // source directly.
    ValorLido numero(ValorJson::Numero forma) {
        auto v = novo(ValorJson::Tipo::numero);
        v.numero = forma;
        std::size_t fim = v.inicio;
        while (fim < texto_.size() && !espaco_json(texto_[fim]) && texto_[fim] != ',' &&
               texto_[fim] != ']' && texto_[fim] != '}')
            ++fim;
        numero_.assign(texto_.substr(v.inicio, fim - v.inicio));
        v.texto = &numero_;
        return v;
    }

    bool abrir(ValorJson::Tipo tipo) {
        auto v = novo(tipo);
        if (profundidade_ + 1 > maxima_) {
            erro = com_posicao("nesting deeper than " + std::to_string(maxima_) + " levels",
                               Localizador(texto_).em(v.inicio));
            return false;
        }
        ++profundidade_;
        return eventos_.valor(v);
    }

    bool fechar() {
        --profundidade_;
        fim_anterior_ = lidos();
        return eventos_.fim();
    }

    // The reader's own description without its identifier and its position ("[json.exception.
    // parse_error.101] parse error at line 1, column 2: what" becomes "what").
    static std::string descricao(std::string_view texto) {
        if (texto.starts_with("[json.exception.")) {
            const auto fim = texto.find("] ");
            if (fim != std::string_view::npos) texto.remove_prefix(fim + 2);
        }
        if (texto.starts_with("parse error")) {
            const auto dois_pontos = texto.find(": ");
            if (dois_pontos != std::string_view::npos) texto.remove_prefix(dois_pontos + 2);
        }
        return std::string(texto);
    }

    std::string_view texto_;
    const char* const& lido_;
    std::size_t maxima_;
    EventosJson& eventos_;
    std::size_t profundidade_ = 0;
    std::size_t fim_anterior_ = 0;
    std::string numero_;
};

// The values gathered into a tree, each with its line and column.
class Arvore final : public EventosJson {
  public:
    explicit Arvore(std::string_view texto) : local_(texto) {}

    ValorJson raiz;

    bool valor(ValorLido& lido) override {
        ValorJson* v;
        if (pilha_.empty()) {
            v = &raiz;
        } else if (pilha_.back()->tipo == ValorJson::Tipo::lista) {
            v = &itens_[pilha_.size() - 1].emplace_back();
        } else {
            v = &membros_[pilha_.size() - 1].back().second;
        }
        v->tipo = lido.tipo;
        v->booleano = lido.booleano;
        v->numero = lido.numero;
        v->sem_sinal = lido.sem_sinal;
        v->com_sinal = lido.com_sinal;
        v->real = lido.real;
        if (lido.texto) v->texto = std::move(*lido.texto);
        std::tie(v->linha, v->coluna) = local_.em(lido.inicio);
        if (v->tipo == ValorJson::Tipo::lista || v->tipo == ValorJson::Tipo::objeto) {
            pilha_.push_back(v);
            if (itens_.size() < pilha_.size()) itens_.emplace_back(), membros_.emplace_back();
        }
        return true;
    }

    bool nome(std::string& nome) override {
        membros_[pilha_.size() - 1].emplace_back(std::move(nome), ValorJson{});
        return true;
    }

    // Children gather in a buffer per depth that keeps its capacity, and move into the
    // container once, at its exact size: growing every container's own vector step by step
    // costs several times the memory traffic of the tree itself.
    bool fim() override {
        const std::size_t nivel = pilha_.size() - 1;
        ValorJson* v = pilha_.back();
        if (v->tipo == ValorJson::Tipo::lista) {
            v->itens.assign(std::make_move_iterator(itens_[nivel].begin()),
                            std::make_move_iterator(itens_[nivel].end()));
            itens_[nivel].clear();
        } else {
            v->membros.assign(std::make_move_iterator(membros_[nivel].begin()),
                              std::make_move_iterator(membros_[nivel].end()));
            membros_[nivel].clear();
        }
        pilha_.pop_back();
        return true;
    }

  private:
    Localizador local_;
    std::vector<ValorJson*> pilha_;  // the open containers, outermost first
    std::vector<std::vector<ValorJson>> itens_;
    std::vector<std::vector<std::pair<std::string, ValorJson>>> membros_;
};

}  // namespace

Resultado<void> ler_json_estrito(std::string_view texto, std::size_t profundidade_maxima,
                                 EventosJson& eventos) {
    // The parser would skip a byte-order mark silently.
    if (texto.starts_with("\xEF\xBB\xBF")) return falha("byte-order mark at line 1, column 1");
    const char* lido = texto.data();
    Estrito leitor(texto, lido, profundidade_maxima, eventos);
    try {
        const bool ok =
            nlohmann::json::sax_parse(IteradorContado(texto.data(), &lido),
                                      IteradorContado(texto.data() + texto.size(), &lido), &leitor,
                                      nlohmann::json::input_format_t::json, true, false);
        if (!ok) return falha(std::move(leitor.erro));
    } catch (const nlohmann::json::exception& e) {
        return falha(e.what());
    }
    // The parser takes a NUL byte for the end of the text, so anything after one would pass
    // unseen; no JSON text holds a raw NUL.
    if (const auto nul = texto.find('\0'); nul != std::string_view::npos)
        return falha(com_posicao("unexpected NUL byte", Localizador(texto).em(nul)));
    return {};
}

Resultado<ValorJson> ler_json_estrito(std::string_view texto, std::size_t profundidade_maxima) {
    Arvore arvore(texto);
    if (auto lido = ler_json_estrito(texto, profundidade_maxima, arvore); !lido)
        return falha(std::move(lido.error()));
    return std::move(arvore.raiz);
}

}  // namespace nuvra
