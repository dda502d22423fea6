#include "servico/src/nome_zip.h"

#include <cstdint>
#include <optional>

namespace nuvra::servico {

namespace {

bool separador(char c) {
    return c == '/' || c == '\\';
}

bool letra_ascii(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::uint64_t le(std::string_view b, std::size_t pos, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[pos + static_cast<std::size_t>(i)]);
    return v;
}

struct Diretorio {
    std::uint64_t entradas = 0, inicio = 0, tamanho = 0;
};

// The last end-of-central-directory record and, when it points to one, the ZIP64 record.
std::optional<Diretorio> achar_diretorio(std::string_view z) {
    constexpr std::size_t eocd = 22, maximo_comentario = 65535;
    if (z.size() < eocd) return std::nullopt;
    const std::size_t menor =
        z.size() > eocd + maximo_comentario ? z.size() - eocd - maximo_comentario : 0;
    for (std::size_t p = z.size() - eocd + 1; p-- > menor;) {
        if (z.compare(p, 4, "PK\x05\x06") != 0) continue;
        // Its comment must fit in what follows; bytes after the comment are tolerated.
        if (p + eocd + le(z, p + 20, 2) > z.size()) continue;
        Diretorio d{le(z, p + 10, 2), le(z, p + 16, 4), le(z, p + 12, 4)};
        if (p >= 20 && z.compare(p - 20, 4, "PK\x06\x07") == 0) {
            const std::uint64_t registro = le(z, p - 20 + 8, 8);
            if (z.size() < 56 || registro > z.size() - 56 ||
                z.compare(registro, 4, "PK\x06\x06") != 0)
                return std::nullopt;
            d = {le(z, registro + 32, 8), le(z, registro + 48, 8), le(z, registro + 40, 8)};
        }
        return d;
    }
    return std::nullopt;
}

}  // namespace

Resultado<CaminhoEntrada> caminho_da_entrada(std::string_view nome) {
    const auto invalido = [] { return falha(std::string(texto_caminho_invalido)); };
    if (nome.find('\0') != std::string_view::npos) return invalido();
    if (nome.empty() || separador(nome.front()) ||
        (nome.size() >= 2 && letra_ascii(nome[0]) && nome[1] == ':'))
        return invalido();
    CaminhoEntrada c;
    c.pasta = separador(nome.back());
    std::vector<std::string_view> partes;
    std::size_t inicio = 0;
    while (inicio <= nome.size()) {
        std::size_t fim = inicio;
        while (fim < nome.size() && !separador(nome[fim]))
            ++fim;
        const auto parte = nome.substr(inicio, fim - inicio);
        if (parte == "..") {
            if (partes.empty()) return invalido();
            partes.pop_back();
        } else if (!parte.empty() && parte != ".") {
            partes.push_back(parte);
        }
        inicio = fim + 1;
    }
    for (const auto parte : partes)
        c.relativo /= std::filesystem::path(parte);
    return c;
}

Resultado<std::vector<std::string>> nomes_brutos(std::string_view z) {
    const auto d = achar_diretorio(z);
    if (!d || d->inicio > z.size() || d->tamanho > z.size() - d->inicio)
        return falha("diretório central ilegível");
    std::vector<std::string> nomes;
    std::size_t p = d->inicio;
    const std::size_t fim = d->inicio + d->tamanho;
    for (std::uint64_t i = 0; i < d->entradas; ++i) {
        if (p + 46 > fim || z.compare(p, 4, "PK\x01\x02") != 0)
            return falha("entrada do diretório central ilegível");
        const std::size_t n = le(z, p + 28, 2), extra = le(z, p + 30, 2), nota = le(z, p + 32, 2);
        if (p + 46 + n + extra + nota > fim) return falha("entrada do diretório central ilegível");
        nomes.emplace_back(z.substr(p + 46, n));
        p += 46 + n + extra + nota;
    }
    return nomes;
}

}  // namespace nuvra::servico
