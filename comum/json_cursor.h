// A strict JSON reader that walks the text once, in order, and builds nothing: for readers of
// large texts that take what they need as they go (the signed catalogue), where a tree of every
// value would cost more than the reading. It keeps the rules of ler_json_estrito: depth bound,
// numbers classified as there and refused beyond double range, no byte-order mark, no NUL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "comum/json_estrito.h"

namespace nuvra {

struct ValorCursor {
    ValorJson::Tipo tipo = ValorJson::Tipo::nulo;
    ValorJson::Numero numero = ValorJson::Numero::sem_sinal;
    bool booleano = false;
    std::uint64_t sem_sinal = 0;  // a non-negative integer's value
    double real = 0;              // the value of a number in the form `fracao`
    std::string_view texto;       // a string's value or a number's text, until the next read
};

class CursorJson {
  public:
    CursorJson(std::string_view texto, std::size_t profundidade_maxima);

    // Reads the next value: a scalar whole, a list or an object only its opening; their
    // contents then come from item() or membro() until these return false, or from pular().
    bool ler(ValorCursor& v);
    // As ler(), but a string's value is appended to `destino`, where v.texto then views it: a
    // large string that the caller keeps is resolved once, straight into its own buffer.
    bool ler(ValorCursor& v, std::string& destino);
    // In a list: true when an item follows; false at its end, which is then read, or on a fault.
    bool item();
    // In an object: true when a member follows, with its name (valid until the next read).
    bool membro(std::string_view& nome);
    // Reads past the contents of the value last read, checking them all the same.
    bool pular(const ValorCursor& v);
    // After the outermost value: true when only white space follows.
    bool fim();

    bool falhou() const { return falhou_; }
    std::size_t lidos() const { return static_cast<std::size_t>(p_ - inicio_); }
    std::size_t restantes() const { return static_cast<std::size_t>(fim_ - p_); }
    // The first fault with its line and column (from 1, columns in bytes).
    std::string falha() const;

  private:
    bool falhar(std::string descricao, const char* onde);
    void pular_espaco();
    bool ler_valor(ValorCursor& v, std::string* destino);
    bool ler_texto(std::string_view& saida, std::string* destino);
    bool ler_escape(const char*& q, std::string& saida);
    bool ler_numero(ValorCursor& v);
    bool ler_literal(std::string_view literal);
    bool fechar();

    const char* inicio_;
    const char* p_;
    const char* fim_;
    std::size_t maxima_;
    std::size_t profundidade_ = 0;
    bool aberto_ = false;  // a list or object was just opened: no comma before its first item
    bool falhou_ = false;
    std::string erro_;
    std::size_t erro_em_ = 0;
    std::string rascunho_;  // a string with escapes, resolved
};

}  // namespace nuvra
