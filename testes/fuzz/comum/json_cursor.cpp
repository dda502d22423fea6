// The cursor against the tree reader on arbitrary bytes: both accept the same texts and, when
// they do, see the same values in the same order. Every other value is read into a buffer of the
// caller's, which must then hold what it held followed by the string.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "comum/json_cursor.h"
#include "comum/json_estrito.h"

namespace {

constexpr std::size_t profundidade = 8;

// Walks the cursor through the value it has just read, matching it with the tree's value.
bool igual(nuvra::CursorJson& c, const nuvra::ValorCursor& v, const nuvra::ValorJson* arvore) {
    using Tipo = nuvra::ValorJson::Tipo;
    if (arvore && arvore->tipo != v.tipo) std::abort();
    if (arvore && v.tipo == Tipo::texto && arvore->texto != v.texto) std::abort();
    if (arvore && v.tipo == Tipo::booleano && arvore->booleano != v.booleano) std::abort();
    if (arvore && v.tipo == Tipo::numero &&
        (arvore->numero != v.numero || arvore->texto != v.texto ||
         (v.numero == nuvra::ValorJson::Numero::sem_sinal && arvore->sem_sinal != v.sem_sinal) ||
         (v.numero == nuvra::ValorJson::Numero::fracao && arvore->real != v.real)))
        std::abort();
    nuvra::ValorCursor dentro;
    std::string destino = "antes";
    // Reads the i-th value of the container, through the caller's buffer every other time.
    const auto ler = [&](std::size_t i) {
        if (i % 2 == 0) return c.ler(dentro);
        destino.resize(5);
        if (!c.ler(dentro, destino)) return false;
        const auto esperado = dentro.tipo == nuvra::ValorJson::Tipo::texto
                                  ? "antes" + std::string(dentro.texto)
                                  : std::string("antes");
        if (destino != esperado) std::abort();
        return true;
    };
    std::size_t i = 0;
    if (v.tipo == Tipo::lista) {
        for (; c.item(); ++i) {
            if (arvore && i >= arvore->itens.size()) std::abort();
            if (!ler(i) || !igual(c, dentro, arvore ? &arvore->itens[i] : nullptr)) return false;
        }
        if (arvore && !c.falhou() && i != arvore->itens.size()) std::abort();
    } else if (v.tipo == Tipo::objeto) {
        std::string_view nome;
        for (; c.membro(nome); ++i) {
            if (arvore && (i >= arvore->membros.size() || arvore->membros[i].first != nome))
                std::abort();
            if (!ler(i) || !igual(c, dentro, arvore ? &arvore->membros[i].second : nullptr))
                return false;
        }
        if (arvore && !c.falhou() && i != arvore->membros.size()) std::abort();
    }
    return !c.falhou();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
    const auto arvore = nuvra::ler_json_estrito(texto, profundidade);
    nuvra::CursorJson c(texto, profundidade);
    nuvra::ValorCursor v;
    const bool aceito = c.ler(v) && igual(c, v, arvore ? &*arvore : nullptr) && c.fim();
    if (aceito != arvore.has_value()) std::abort();
    if (!aceito && c.falha().find(" at line ") == std::string::npos) std::abort();
    return 0;
}
