#include "dorvi/src/autoatualizar_versao.h"

#include <algorithm>
#include <charconv>

namespace nuvra::dorvi {
namespace {

bool digito(char c) {
    return c >= '0' && c <= '9';
}

bool caractere_identificador(char c) {
    return digito(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool numerico(std::string_view id) {
    return !id.empty() && std::ranges::all_of(id, digito);
}

Resultado<std::uint64_t> ler_numero(std::string_view parte, std::string_view nome) {
    if (parte.empty()) return falha("unexpected end of input while parsing " + std::string(nome));
    if (!numerico(parte)) {
        return falha("unexpected character in " + std::string(nome) + " \"" + std::string(parte) +
                     "\"");
    }
    if (parte.size() > 1 && parte[0] == '0') {
        return falha("invalid leading zero in " + std::string(nome));
    }
    std::uint64_t valor = 0;
    auto [fim, erro] = std::from_chars(parte.data(), parte.data() + parte.size(), valor);
    if (erro != std::errc{} || fim != parte.data() + parte.size()) {
        return falha("value of " + std::string(nome) + " exceeds u64::MAX");
    }
    return valor;
}

// Dot-separated identifiers; numeric pre-release identifiers may not have leading zeros.
Resultado<std::vector<std::string>> ler_identificadores(std::string_view texto,
                                                        std::string_view nome, bool zeros_ok) {
    std::vector<std::string> ids;
    while (true) {
        auto ponto = texto.find('.');
        std::string_view id = texto.substr(0, ponto);
        if (id.empty()) return falha("empty identifier segment in " + std::string(nome));
        if (!std::ranges::all_of(id, caractere_identificador)) {
            return falha("unexpected character in " + std::string(nome) + " \"" + std::string(id) +
                         "\"");
        }
        if (!zeros_ok && numerico(id) && id.size() > 1 && id[0] == '0') {
            return falha("invalid leading zero in " + std::string(nome) + " identifier");
        }
        ids.emplace_back(id);
        if (ponto == std::string_view::npos) break;
        texto.remove_prefix(ponto + 1);
    }
    return ids;
}

// Numeric identifiers by value (no leading zeros there, so length first), below alphanumeric
// ones; alphanumeric ones in ASCII order; a shorter list is lower when all else is equal.
std::strong_ordering comparar_identificadores(const std::vector<std::string>& a,
                                              const std::vector<std::string>& b) {
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        bool na = numerico(a[i]), nb = numerico(b[i]);
        std::strong_ordering ordem = std::strong_ordering::equal;
        if (na && nb) {
            auto sa =
                std::string_view(a[i]).substr(std::min(a[i].find_first_not_of('0'), a[i].size()));
            auto sb =
                std::string_view(b[i]).substr(std::min(b[i].find_first_not_of('0'), b[i].size()));
            ordem = sa.size() <=> sb.size();
            if (ordem == 0) ordem = sa <=> sb;
        } else if (na != nb) {
            ordem = na ? std::strong_ordering::less : std::strong_ordering::greater;
        } else {
            ordem = a[i] <=> b[i];
        }
        if (ordem != 0) return ordem;
    }
    return a.size() <=> b.size();
}

std::string juntar(const std::vector<std::string>& ids) {
    std::string texto;
    for (const auto& id : ids) {
        if (!texto.empty()) texto += '.';
        texto += id;
    }
    return texto;
}

}  // namespace

std::string VersaoSemantica::texto() const {
    std::string t =
        std::to_string(maior) + "." + std::to_string(menor) + "." + std::to_string(correcao);
    if (!pre.empty()) t += "-" + juntar(pre);
    if (!compilacao.empty()) t += "+" + juntar(compilacao);
    return t;
}

Resultado<VersaoSemantica> ler_versao_semantica(std::string_view texto) {
    VersaoSemantica v;
    std::string_view resto = texto;
    auto mais = resto.find('+');
    std::string_view compilacao;
    bool tem_compilacao = mais != std::string_view::npos;
    if (tem_compilacao) {
        compilacao = resto.substr(mais + 1);
        resto = resto.substr(0, mais);
    }
    auto hifen = resto.find('-');
    std::string_view pre;
    bool tem_pre = hifen != std::string_view::npos;
    if (tem_pre) {
        pre = resto.substr(hifen + 1);
        resto = resto.substr(0, hifen);
    }

    std::uint64_t* campos[] = {&v.maior, &v.menor, &v.correcao};
    constexpr std::string_view nomes[] = {"major version number", "minor version number",
                                          "patch version number"};
    for (int i = 0; i < 3; ++i) {
        auto ponto = resto.find('.');
        if (i < 2 && ponto == std::string_view::npos) {
            if (auto n = ler_numero(resto, nomes[i]); !n) return falha(n.error());
            return falha("unexpected end of input while parsing " + std::string(nomes[i + 1]));
        }
        std::string_view parte = i < 2 ? resto.substr(0, ponto) : resto;
        auto n = ler_numero(parte, nomes[i]);
        if (!n) return falha(n.error());
        *campos[i] = *n;
        if (i < 2) resto.remove_prefix(ponto + 1);
    }
    if (tem_pre) {
        auto ids = ler_identificadores(pre, "pre-release", false);
        if (!ids) return falha(ids.error());
        v.pre = std::move(*ids);
    }
    if (tem_compilacao) {
        auto ids = ler_identificadores(compilacao, "build metadata", true);
        if (!ids) return falha(ids.error());
        v.compilacao = std::move(*ids);
    }
    return v;
}

std::strong_ordering comparar_versoes(const VersaoSemantica& a, const VersaoSemantica& b) {
    if (auto o = a.maior <=> b.maior; o != 0) return o;
    if (auto o = a.menor <=> b.menor; o != 0) return o;
    if (auto o = a.correcao <=> b.correcao; o != 0) return o;
    if (a.pre.empty() != b.pre.empty()) {
        return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    }
    if (auto o = comparar_identificadores(a.pre, b.pre); o != 0) return o;
    return comparar_identificadores(a.compilacao, b.compilacao);
}

}  // namespace nuvra::dorvi
