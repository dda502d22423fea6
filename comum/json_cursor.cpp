#include "comum/json_cursor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nuvra {

namespace {

static_assert(std::endian::native == std::endian::little, "the string scan reads bytes in order");

// What a byte inside a string asks of the reader.
enum Classe : std::uint8_t { simples, aspas, barra, controle, multibyte };

constexpr std::array<std::uint8_t, 256> classes = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 0x20; ++c)
        t[c] = controle;
    for (int c = 0x80; c < 0x100; ++c)
        t[c] = multibyte;
    t['"'] = aspas;
    t['\\'] = barra;
    return t;
}();

std::uint8_t byte(char c) {
    return static_cast<std::uint8_t>(c);
}

// What each one-letter escape stands for; 0 where there is none.
constexpr std::array<char, 256> escapes = [] {
    std::array<char, 256> t{};
    t['"'] = '"';
    t['\\'] = '\\';
    t['/'] = '/';
    t['b'] = '\b';
    t['f'] = '\f';
    t['n'] = '\n';
    t['r'] = '\r';
    t['t'] = '\t';
    return t;
}();

// The bytes among eight (little-endian) that end a plain run of a string, as their high bits:
// a quote, a backslash, a control character or a byte of a multi-byte sequence. The zero-byte
// tests may also flag bytes above a true one, never below it, so the lowest flag is exact.
std::uint64_t fins_de_trecho(std::uint64_t x) {
    constexpr std::uint64_t uns = 0x0101010101010101, altos = 0x8080808080808080;
    const auto zeros = [](std::uint64_t v) { return (v - uns) & ~v; };
    return (zeros(x ^ (uns * '"')) | zeros(x ^ (uns * '\\')) | ((x - uns * 0x20) & ~x) | x) & altos;
}

// Skips the plain run of a string from q, sixteen bytes at a time where the processor can, then
// eight; stops at the first byte that ends it or where fewer than eight are left.
const char* pular_trecho(const char* q, const char* fim) {
#if defined(__SSE2__)
    const __m128i aspas_ = _mm_set1_epi8('"'), barra_ = _mm_set1_epi8('\\'),
                  espaco = _mm_set1_epi8(0x20);
    while (fim - q >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        // Signed: bytes from 0x80 compare below 0x20 too, with the control characters.
        const __m128i fins =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, aspas_), _mm_cmpeq_epi8(x, barra_)),
                         _mm_cmplt_epi8(x, espaco));
        if (const auto m = static_cast<unsigned>(_mm_movemask_epi8(fins)))
            return q + std::countr_zero(m);
        q += 16;
    }
#endif
    while (fim - q >= 8) {
        std::uint64_t oito;
        std::memcpy(&oito, q, 8);
        if (const auto fins = fins_de_trecho(oito)) return q + std::countr_zero(fins) / 8;
        q += 8;
    }
    return q;
}

bool digito(char c) {
    return c >= '0' && c <= '9';
}

// Length of the well-formed UTF-8 sequence (RFC 3629) that starts at q, 0 when there is none.
std::size_t sequencia_utf8(const char* q, const char* fim) {
    // Past the end reads as 0, which is never a continuation byte.
    const auto b = [&](std::size_t i) { return q + i < fim ? byte(q[i]) : 0; };
    const auto entre = [](std::uint8_t x, std::uint8_t de, std::uint8_t ate) {
        return x >= de && x <= ate;
    };
    const std::uint8_t c = b(0);
    if (entre(c, 0xC2, 0xDF)) return entre(b(1), 0x80, 0xBF) ? 2 : 0;
    if (entre(c, 0xE0, 0xEF)) {
        const std::uint8_t de = c == 0xE0 ? 0xA0 : 0x80, ate = c == 0xED ? 0x9F : 0xBF;
        return entre(b(1), de, ate) && entre(b(2), 0x80, 0xBF) ? 3 : 0;
    }
    if (entre(c, 0xF0, 0xF4)) {
        const std::uint8_t de = c == 0xF0 ? 0x90 : 0x80, ate = c == 0xF4 ? 0x8F : 0xBF;
        return entre(b(1), de, ate) && entre(b(2), 0x80, 0xBF) && entre(b(3), 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

// The value of four hexadecimal digits at q, or -1.
long hex4(const char* q, const char* fim) {
    if (fim - q < 4) return -1;
    unsigned valor = 0;
    const auto [ptr, ec] = std::from_chars(q, q + 4, valor, 16);
    return ec == std::errc() && ptr == q + 4 ? static_cast<long>(valor) : -1;
}

void utf8(std::string& s, std::uint32_t cp) {
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A number of well-formed text that a double cannot hold is either too large or smaller than
// the least step; the decimal exponent of its first significant digit tells which.
bool grande_demais(std::string_view t) {
    if (t.front() == '-') t.remove_prefix(1);
    long long expoente = 0;
    if (const auto e = t.find_first_of("eE"); e != std::string_view::npos) {
        std::size_t i = e + 1;
        const bool negativo = t[i] == '-';
        if (t[i] == '-' || t[i] == '+') ++i;
        for (; i < t.size(); ++i)
            expoente = std::min(expoente * 10 + (t[i] - '0'), 1'000'000'000LL);
        if (negativo) expoente = -expoente;
        t = t.substr(0, e);
    }
    const auto ponto = std::min(t.find('.'), t.size());
    const auto primeiro = t.find_first_not_of("0.");
    if (primeiro == std::string_view::npos) return false;
    const long long posicao = primeiro < ponto ? static_cast<long long>(ponto - primeiro) - 1
                                               : -static_cast<long long>(primeiro - ponto);
    return posicao + expoente >= 0;
}

}  // namespace

CursorJson::CursorJson(std::string_view texto, std::size_t profundidade_maxima)
    : inicio_(texto.data()),
      p_(texto.data()),
      fim_(texto.data() + texto.size()),
      maxima_(profundidade_maxima) {
    if (texto.starts_with("\xEF\xBB\xBF")) falhar("byte-order mark", p_);
}

bool CursorJson::falhar(std::string descricao, const char* onde) {
    if (!falhou_) {
        falhou_ = true;
        erro_ = std::move(descricao);
        erro_em_ = static_cast<std::size_t>(onde - inicio_);
    }
    p_ = fim_;
    return false;
}

// Line and column are worked out only here, when a fault is reported.
std::string CursorJson::falha() const {
    if (!falhou_) return {};
    const std::string_view antes(inicio_, erro_em_);
    const auto linha = 1 + static_cast<std::size_t>(std::count(antes.begin(), antes.end(), '\n'));
    const auto quebra = antes.rfind('\n');
    const auto coluna = quebra == std::string_view::npos ? erro_em_ + 1 : erro_em_ - quebra;
    return erro_ + " at line " + std::to_string(linha) + ", column " + std::to_string(coluna);
}

void CursorJson::pular_espaco() {
    while (p_ < fim_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
        ++p_;
}

bool CursorJson::ler(ValorCursor& v) {
    return ler_valor(v, nullptr);
}

bool CursorJson::ler(ValorCursor& v, std::string& destino) {
    return ler_valor(v, &destino);
}

bool CursorJson::ler_valor(ValorCursor& v, std::string* destino) {
    if (falhou_) return false;
    pular_espaco();
    if (p_ == fim_) return falhar("unexpected end of text", p_);
    switch (*p_) {
        case '[':
        case '{':
            if (++profundidade_ > maxima_)
                return falhar("nesting deeper than " + std::to_string(maxima_) + " levels", p_);
            v.tipo = *p_ == '[' ? ValorJson::Tipo::lista : ValorJson::Tipo::objeto;
            ++p_;
            aberto_ = true;
            return true;
        case '"':
            v.tipo = ValorJson::Tipo::texto;
            return ler_texto(v.texto, destino);
        case 't':
            v.tipo = ValorJson::Tipo::booleano;
            v.booleano = true;
            return ler_literal("true");
        case 'f':
            v.tipo = ValorJson::Tipo::booleano;
            v.booleano = false;
            return ler_literal("false");
        case 'n':
            v.tipo = ValorJson::Tipo::nulo;
            return ler_literal("null");
        default:
            if (*p_ == '-' || digito(*p_)) return ler_numero(v);
            return falhar("unexpected character", p_);
    }
}

bool CursorJson::ler_literal(std::string_view literal) {
    if (static_cast<std::size_t>(fim_ - p_) < literal.size() ||
        std::memcmp(p_, literal.data(), literal.size()) != 0)
        return falhar("invalid literal", p_);
    p_ += literal.size();
    return true;
}

bool CursorJson::fechar() {
    ++p_;
    --profundidade_;
    return false;
}

bool CursorJson::item() {
    if (falhou_) return false;
    pular_espaco();
    if (aberto_) {
        aberto_ = false;
        return p_ < fim_ && *p_ == ']' ? fechar() : true;
    }
    if (p_ == fim_) return falhar("unexpected end of text", p_);
    if (*p_ == ']') return fechar();
    if (*p_ != ',') return falhar("expected ',' or ']'", p_);
    ++p_;
    return true;
}

bool CursorJson::membro(std::string_view& nome) {
    if (falhou_) return false;
    pular_espaco();
    if (aberto_) {
        aberto_ = false;
        if (p_ < fim_ && *p_ == '}') return fechar();
    } else {
        if (p_ == fim_) return falhar("unexpected end of text", p_);
        if (*p_ == '}') return fechar();
        if (*p_ != ',') return falhar("expected ',' or '}'", p_);
        ++p_;
        pular_espaco();
    }
    if (p_ == fim_ || *p_ != '"') return falhar("expected a member name", p_);
    if (!ler_texto(nome, nullptr)) return false;
    pular_espaco();
    if (p_ == fim_ || *p_ != ':') return falhar("expected ':'", p_);
    ++p_;
    return true;
}

bool CursorJson::pular(const ValorCursor& v) {
    ValorCursor dentro;
    std::string_view nome;
    if (v.tipo == ValorJson::Tipo::lista) {
        while (item())
            if (!ler(dentro) || !pular(dentro)) return false;
    } else if (v.tipo == ValorJson::Tipo::objeto) {
        while (membro(nome))
            if (!ler(dentro) || !pular(dentro)) return false;
    }
    return !falhou_;
}

bool CursorJson::fim() {
    if (falhou_) return false;
    pular_espaco();
    if (p_ != fim_) return falhar("unexpected content after the value", p_);
    return true;
}

// Plain runs are taken as they stand; only a string with escapes is copied, resolved, unless
// the caller gave a destination.
bool CursorJson::ler_texto(std::string_view& saida, std::string* destino) {
    std::string& copia = destino ? *destino : rascunho_;
    const std::size_t base = destino ? destino->size() : 0;
    const char* q = p_ + 1;
    const char* trecho = q;
    bool copiando = destino != nullptr;
    for (;;) {
        q = pular_trecho(q, fim_);
        while (q < fim_ && classes[byte(*q)] == simples)
            ++q;
        if (q == fim_) return falhar("unterminated string", p_);
        switch (classes[byte(*q)]) {
            case aspas:
                if (copiando) {
                    copia.append(trecho, static_cast<std::size_t>(q - trecho));
                    saida = std::string_view(copia).substr(base);
                } else {
                    saida = std::string_view(trecho, static_cast<std::size_t>(q - trecho));
                }
                p_ = q + 1;
                return true;
            case controle:
                return falhar("control character in a string", q);
            case multibyte: {
                const auto n = sequencia_utf8(q, fim_);
                if (n == 0) return falhar("invalid UTF-8 in a string", q);
                q += n;
                break;
            }
            default:
                if (!copiando) rascunho_.clear(), copiando = true;
                copia.append(trecho, static_cast<std::size_t>(q - trecho));
                if (!ler_escape(q, copia)) return false;
                trecho = q;
        }
    }
}

bool CursorJson::ler_escape(const char*& q, std::string& saida) {
    if (fim_ - q < 2) return falhar("unterminated string", q);
    if (const char c = escapes[byte(q[1])]) {
        saida += c;
        q += 2;
        return true;
    }
    if (q[1] != 'u') return falhar("invalid escape", q);
    long cp = hex4(q + 2, fim_);
    if (cp < 0) return falhar("invalid \\u escape", q);
    if (cp >= 0xDC00 && cp <= 0xDFFF) return falhar("lone low surrogate", q);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        const long baixo = fim_ - q >= 12 && q[6] == '\\' && q[7] == 'u' ? hex4(q + 8, fim_) : -1;
        if (baixo < 0xDC00 || baixo > 0xDFFF) return falhar("lone high surrogate", q);
        cp = 0x10000 + ((cp - 0xD800) << 10) + (baixo - 0xDC00);
        q += 6;
    }
    utf8(saida, static_cast<std::uint32_t>(cp));
    q += 6;
    return true;
}

// Classified as the tree reader does: integers without a minus sign that fit 64 bits are
// unsigned, those with one that fit are signed ("-0" included), all others are `fracao`.
bool CursorJson::ler_numero(ValorCursor& v) {
    const char* q = p_;
    const bool negativo = *q == '-';
    if (negativo) ++q;
    const char* digitos = q;
    if (q == fim_ || !digito(*q)) return falhar("invalid number", q);
    if (*q++ != '0')
        while (q < fim_ && digito(*q))
            ++q;
    const char* fim_inteiro = q;
    if (q < fim_ && *q == '.') {
        if (++q == fim_ || !digito(*q)) return falhar("invalid number", q);
        while (q < fim_ && digito(*q))
            ++q;
    }
    if (q < fim_ && (*q == 'e' || *q == 'E')) {
        if (++q < fim_ && (*q == '+' || *q == '-')) ++q;
        if (q == fim_ || !digito(*q)) return falhar("invalid number", q);
        while (q < fim_ && digito(*q))
            ++q;
    }
    v.tipo = ValorJson::Tipo::numero;
    v.texto = std::string_view(p_, static_cast<std::size_t>(q - p_));
    if (fim_inteiro == q) {
        std::uint64_t n = 0;
        const auto [ptr, ec] = std::from_chars(digitos, q, n);
        if (ec == std::errc() && (!negativo || n <= std::uint64_t{1} << 63)) {
            v.numero = negativo ? ValorJson::Numero::com_sinal : ValorJson::Numero::sem_sinal;
            v.sem_sinal = negativo ? 0 : n;
            p_ = q;
            return true;
        }
    }
    v.numero = ValorJson::Numero::fracao;
    const auto [ptr, ec] = std::from_chars(p_, q, v.real);
    if (ec == std::errc::result_out_of_range) {
        if (grande_demais(v.texto)) return falhar("number out of range", p_);
        v.real = negativo ? -0.0 : 0.0;
    }
    p_ = q;
    return true;
}

}  // namespace nuvra
