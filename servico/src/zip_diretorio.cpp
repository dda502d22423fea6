#include "servico/src/zip_diretorio.h"

#include <zlib.h>

#include <algorithm>
#include <utility>

#include "base/texto.h"

namespace nuvra::servico {

namespace {

constexpr std::size_t tamanho_central = 46, tamanho_local = 30;
constexpr std::uint32_t marca_32 = 0xFFFFFFFF;
constexpr std::uint16_t id_zip64 = 0x0001, id_caminho_unicode = 0x7075;
constexpr std::uint16_t bit_descritor = 0x0008;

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

// The data of the first extra field with this id; none when absent or when the fields do not
// fit the extra block.
std::optional<std::string_view> campo_extra(std::string_view extra, std::uint16_t id) {
    while (extra.size() >= 4) {
        const auto tamanho = static_cast<std::size_t>(le(extra, 2, 2));
        if (tamanho > extra.size() - 4) return std::nullopt;
        if (le(extra, 0, 2) == id) return extra.substr(4, tamanho);
        extra.remove_prefix(4 + tamanho);
    }
    return std::nullopt;
}

// A 32-bit value that the format marks as "in the ZIP64 field" takes the field's next value.
void aplicar_zip64(std::string_view extra, std::initializer_list<std::uint64_t*> valores) {
    const auto campo = campo_extra(extra, id_zip64);
    if (!campo) return;
    std::size_t pos = 0;
    for (auto* v : valores) {
        if (*v != marca_32) continue;
        if (pos + 8 > campo->size()) return;
        *v = le(*campo, pos, 8);
        pos += 8;
    }
}

std::optional<std::string> nome_unicode(std::string_view extra, std::string_view nome) {
    const auto campo = campo_extra(extra, id_caminho_unicode);
    if (!campo || campo->size() < 5 || (*campo)[0] != 1) return std::nullopt;
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(nome.data()), static_cast<uInt>(nome.size()));
    if (le(*campo, 1, 4) != crc) return std::nullopt;
    const auto texto = campo->substr(5);
    if (!utf8_valido(texto)) return std::nullopt;
    return std::string(texto);
}

struct Local {
    std::uint64_t fim_cabecalho = 0;  // where the entry's data starts
};

std::optional<Local> local_de(std::string_view z, const EntradaCentral& e) {
    if (e.local > z.size() || z.size() - e.local < tamanho_local) return std::nullopt;
    const auto p = static_cast<std::size_t>(e.local);
    if (z.compare(p, 4, "PK\x03\x04") != 0) return std::nullopt;
    const auto n = static_cast<std::size_t>(le(z, p + 26, 2));
    const auto extra = static_cast<std::size_t>(le(z, p + 28, 2));
    if (z.size() - p - tamanho_local < n + extra) return std::nullopt;
    return Local{p + tamanho_local + n + extra};
}

}  // namespace

Resultado<std::vector<EntradaCentral>> diretorio_central(std::string_view z) {
    const auto d = achar_diretorio(z);
    if (!d || d->inicio > z.size() || d->tamanho > z.size() - d->inicio)
        return falha("diretório central ilegível");
    std::vector<EntradaCentral> entradas;
    std::size_t p = d->inicio;
    const std::size_t fim = d->inicio + d->tamanho;
    for (std::uint64_t i = 0; i < d->entradas; ++i) {
        if (p + tamanho_central > fim || z.compare(p, 4, "PK\x01\x02") != 0)
            return falha("entrada do diretório central ilegível");
        const std::size_t n = le(z, p + 28, 2), extra = le(z, p + 30, 2), nota = le(z, p + 32, 2);
        if (p + tamanho_central + n + extra + nota > fim)
            return falha("entrada do diretório central ilegível");
        EntradaCentral e;
        e.nome = z.substr(p + tamanho_central, n);
        e.bits = static_cast<std::uint16_t>(le(z, p + 8, 2));
        e.metodo = static_cast<std::uint16_t>(le(z, p + 10, 2));
        e.crc = static_cast<std::uint32_t>(le(z, p + 16, 4));
        e.comprimido = le(z, p + 20, 4);
        e.tamanho = le(z, p + 24, 4);
        e.local = le(z, p + 42, 4);
        const auto extras = z.substr(p + tamanho_central + n, extra);
        aplicar_zip64(extras, {&e.tamanho, &e.comprimido, &e.local});
        e.nome_unicode = nome_unicode(extras, e.nome);
        entradas.push_back(std::move(e));
        p += tamanho_central + n + extra + nota;
    }
    return entradas;
}

bool cabecalho_local_confere(std::string_view z, const EntradaCentral& e) {
    if (!local_de(z, e)) return false;
    const auto p = static_cast<std::size_t>(e.local);
    const auto n = static_cast<std::size_t>(le(z, p + 26, 2));
    if (z.substr(p + tamanho_local, n) != e.nome || le(z, p + 8, 2) != e.metodo) return false;
    // With a data descriptor the sizes come after the data, and the local header holds zeros.
    if (le(z, p + 6, 2) & bit_descritor) return true;
    std::uint64_t tamanho = le(z, p + 22, 4), comprimido = le(z, p + 18, 4);
    aplicar_zip64(z.substr(p + tamanho_local + n, le(z, p + 28, 2)), {&tamanho, &comprimido});
    return tamanho == e.tamanho && comprimido == e.comprimido;
}

std::optional<std::uint64_t> inicio_dos_dados(std::string_view z, const EntradaCentral& e) {
    const auto local = local_de(z, e);
    if (!local) return std::nullopt;
    return local->fim_cabecalho;
}

bool sem_sobreposicao(std::string_view z, const std::vector<EntradaCentral>& entradas) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> faixas;
    for (const auto& e : entradas) {
        // An entry without a local header, or whose data run past the end, fails on its own
        // turn, after the entries before it.
        const auto local = local_de(z, e);
        if (!local || e.comprimido > z.size() - local->fim_cabecalho) continue;
        faixas.emplace_back(e.local, local->fim_cabecalho + e.comprimido);
    }
    std::ranges::sort(faixas);
    for (std::size_t i = 1; i < faixas.size(); ++i)
        if (faixas[i].first < faixas[i - 1].second) return false;
    return true;
}

}  // namespace nuvra::servico
