#include "dorvi/src/autoatualizar_manifesto.h"

#include <curl/curl.h>

#include <memory>

#include "comum/json_estrito.h"
#include "plataforma/instalador.h"
#include "plataforma/processo.h"

namespace nuvra::dorvi {
namespace {

// Later duplicates win and null counts as absent, as in the server's own JSON tooling.
const ValorJson* membro(const ValorJson& objeto, std::string_view nome) {
    const ValorJson* achado = nullptr;
    for (const auto& [chave, valor] : objeto.membros) {
        if (chave == nome) achado = &valor;
    }
    if (achado && achado->tipo == ValorJson::Tipo::nulo) return nullptr;
    return achado;
}

Resultado<std::optional<std::string>> texto_opcional(const ValorJson& objeto, std::string_view nome,
                                                     std::string_view onde = "") {
    const ValorJson* v = membro(objeto, nome);
    if (!v) return std::optional<std::string>{};
    if (v->tipo != ValorJson::Tipo::texto) {
        return falha("invalid type for `" + std::string(nome) + "`" + std::string(onde) +
                     ": expected a string");
    }
    return std::optional<std::string>{v->texto};
}

Resultado<std::string> url_valida(std::string texto, std::string_view onde) {
    if (auto r = ler_url_absoluta(texto); !r) {
        return falha("invalid value for `url`" + std::string(onde) + ": " + r.error());
    }
    return texto;
}

Resultado<Download> ler_entrada(const std::string& chave, const ValorJson& entrada) {
    std::string onde = " in platform `" + chave + "`";
    if (entrada.tipo != ValorJson::Tipo::objeto) {
        return falha("invalid type for platform `" + chave + "`: expected an object");
    }
    auto url = texto_opcional(entrada, "url", onde);
    if (!url) return falha(url.error());
    if (!*url) return falha("missing field `url`" + onde);
    auto assinatura = texto_opcional(entrada, "signature", onde);
    if (!assinatura) return falha(assinatura.error());
    if (!*assinatura) return falha("missing field `signature`" + onde);
    auto absoluta = url_valida(**url, onde);
    if (!absoluta) return falha(absoluta.error());
    return Download{std::move(*absoluta), std::move(**assinatura)};
}

bool digitos(std::string_view t, std::size_t pos, std::size_t n, int& valor) {
    if (pos + n > t.size()) return false;
    valor = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        valor = valor * 10 + (t[i] - '0');
    }
    return true;
}

int dias_no_mes(int ano, int mes) {
    static constexpr int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool bissexto = (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0;
    return mes == 2 && bissexto ? 29 : dias[mes - 1];
}

}  // namespace

Resultado<void> ler_url_absoluta(std::string_view url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> h(curl_url(), curl_url_cleanup);
    if (!h) return falha("out of memory");
    std::string texto(url);
    if (texto.find('\0') != std::string::npos) return falha("invalid URL: embedded NUL");
    CURLUcode r = curl_url_set(h.get(), CURLUPART_URL, texto.c_str(), CURLU_NON_SUPPORT_SCHEME);
    if (r != CURLUE_OK) return falha("invalid URL: " + std::string(curl_url_strerror(r)));
    return {};
}

Resultado<std::string> endpoint_atualizacao(std::string_view base) {
    std::string endpoint = std::string(base) + "/dorvi/latest.json";
    if (auto r = ler_url_absoluta(endpoint); !r) return falha(r.error());
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> h(curl_url(), curl_url_cleanup);
    char* esquema = nullptr;
    if (!h ||
        curl_url_set(h.get(), CURLUPART_URL, endpoint.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
            CURLUE_OK ||
        curl_url_get(h.get(), CURLUPART_SCHEME, &esquema, 0) != CURLUE_OK) {
        return falha(std::string(texto_protocolo_inseguro));
    }
    bool https = std::string_view(esquema) == "https";
    curl_free(esquema);
    if (!https) return falha(std::string(texto_protocolo_inseguro));
    return endpoint;
}

Resultado<void> validar_rfc3339(std::string_view t) {
    int ano, mes, dia, hora, minuto, segundo;
    if (!digitos(t, 0, 4, ano) || t.size() < 5 || t[4] != '-') {
        return falha("the 'year' component could not be parsed");
    }
    if (!digitos(t, 5, 2, mes) || t.size() < 8 || t[7] != '-') {
        return falha("the 'month' component could not be parsed");
    }
    if (mes < 1 || mes > 12) return falha("the 'month' component is out of range");
    if (!digitos(t, 8, 2, dia)) return falha("the 'day' component could not be parsed");
    if (dia < 1 || dia > dias_no_mes(ano, mes)) return falha("the 'day' component is out of range");
    if (t.size() < 11 || (t[10] != 'T' && t[10] != 't')) {
        return falha("a character literal was not valid");
    }
    if (!digitos(t, 11, 2, hora) || t.size() < 14 || t[13] != ':') {
        return falha("the 'hour' component could not be parsed");
    }
    if (hora > 23) return falha("the 'hour' component is out of range");
    if (!digitos(t, 14, 2, minuto) || t.size() < 17 || t[16] != ':') {
        return falha("the 'minute' component could not be parsed");
    }
    if (minuto > 59) return falha("the 'minute' component is out of range");
    if (!digitos(t, 17, 2, segundo)) return falha("the 'second' component could not be parsed");
    if (segundo > 60) return falha("the 'second' component is out of range");
    std::size_t pos = 19;
    if (pos < t.size() && t[pos] == '.') {
        std::size_t inicio = ++pos;
        while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9')
            ++pos;
        if (pos == inicio) return falha("the 'nanosecond' component could not be parsed");
    }
    if (pos < t.size() && (t[pos] == 'Z' || t[pos] == 'z')) {
        ++pos;
    } else {
        int oh, om;
        if (pos >= t.size() || (t[pos] != '+' && t[pos] != '-') || !digitos(t, pos + 1, 2, oh) ||
            t.size() < pos + 4 || t[pos + 3] != ':' || !digitos(t, pos + 4, 2, om)) {
            return falha("the 'offset hour' component could not be parsed");
        }
        if (oh > 23 || om > 59) return falha("the 'offset hour' component is out of range");
        pos += 6;
    }
    if (pos != t.size()) return falha("unexpected trailing characters");
    return {};
}

Resultado<ManifestoAtualizacao> ler_manifesto_atualizacao(std::string_view corpo) {
    auto valor = ler_json_estrito(corpo, 128);
    if (!valor) return falha("error decoding response body: " + valor.error());
    if (valor->tipo != ValorJson::Tipo::objeto) {
        return falha("invalid type: the updater response is not a JSON object");
    }
    const ValorJson& raiz = *valor;
    ManifestoAtualizacao m;

    auto versao = texto_opcional(raiz, "version");
    if (!versao) return falha(versao.error());
    auto nome = texto_opcional(raiz, "name");
    if (!nome) return falha(nome.error());
    if (*versao && *nome) return falha("duplicate field `version`");
    if (!*versao && !*nome) return falha("missing field `version`");
    std::string_view sem_v = *versao ? **versao : **nome;
    while (!sem_v.empty() && sem_v.front() == 'v')
        sem_v.remove_prefix(1);
    auto semantica = ler_versao_semantica(sem_v);
    if (!semantica) return falha("invalid value for `version`: " + semantica.error());
    m.versao = std::string(sem_v);
    m.semantica = std::move(*semantica);

    if (auto notas = texto_opcional(raiz, "notes"); !notas) return falha(notas.error());
    auto data = texto_opcional(raiz, "pub_date");
    if (!data) return falha(data.error());
    if (*data) {
        if (auto r = validar_rfc3339(**data); !r) {
            return falha("invalid value for `pub_date`: " + r.error());
        }
    }

    if (const ValorJson* plataformas = membro(raiz, "platforms")) {
        if (plataformas->tipo != ValorJson::Tipo::objeto) {
            return falha("invalid type for `platforms`: expected an object");
        }
        std::map<std::string, Download> entradas;
        for (const auto& [chave, entrada] : plataformas->membros) {
            auto lida = ler_entrada(chave, entrada);
            if (!lida) return falha(lida.error());
            entradas.insert_or_assign(chave, std::move(*lida));
        }
        m.plataformas = std::move(entradas);
    }

    auto url = texto_opcional(raiz, "url");
    if (!url) return falha(url.error());
    if (*url) {
        auto absoluta = url_valida(**url, "");
        if (!absoluta) return falha(absoluta.error());
        m.url = std::move(*absoluta);
    }
    auto assinatura = texto_opcional(raiz, "signature");
    if (!assinatura) return falha(assinatura.error());
    m.assinatura = std::move(*assinatura);

    if (!m.plataformas) {
        if (!m.url) return falha(std::string(texto_sem_url));
        if (!m.assinatura) return falha(std::string(texto_sem_assinatura_manifesto));
    }
    return m;
}

Resultado<Download> selecionar_download(const ManifestoAtualizacao& manifesto) {
    if (!manifesto.plataformas) return Download{*manifesto.url, *manifesto.assinatura};
    for (std::string_view chave : plataforma::chaves_atualizacao()) {
        auto achada = manifesto.plataformas->find(std::string(chave));
        if (achada != manifesto.plataformas->end()) return achada->second;
    }
    std::string lista;
    for (std::string_view chave : plataforma::chaves_atualizacao()) {
        if (!lista.empty()) lista += ", ";
        lista += "\"" + std::string(chave) + "\"";
    }
    return falha("None of the fallback platforms `[" + lista +
                 "]` were found in the response `platforms` object");
}

Resultado<std::optional<Atualizacao>> avaliar_resposta(long status, std::string_view corpo,
                                                       std::string_view versao_atual) {
    if (status == 204) return std::optional<Atualizacao>{};
    if (status < 200 || status > 299) return falha(std::string(texto_release_invalido));
    auto manifesto = ler_manifesto_atualizacao(corpo);
    if (!manifesto) return falha(manifesto.error());
    auto atual = ler_versao_semantica(versao_atual);
    if (!atual) return falha(atual.error());
    if (comparar_versoes(manifesto->semantica, *atual) <= 0) return std::optional<Atualizacao>{};
    auto download = selecionar_download(*manifesto);
    if (!download) return falha(download.error());
    return std::optional<Atualizacao>{Atualizacao{manifesto->versao, std::move(*download)}};
}

std::string nome_arquivo_instalador(std::string_view versao) {
    return plataforma::nome_de_executavel("nuvra-dorvi-" + std::string(versao) + "-setup");
}

namespace {

// The registered reason phrases, as the status line of the text shows them.
std::string_view razao_status(long status) {
    struct Razao {
        long codigo;
        std::string_view texto;
    };
    static constexpr Razao razoes[] = {
        {100, "Continue"},
        {101, "Switching Protocols"},
        {102, "Processing"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "Non Authoritative Information"},
        {204, "No Content"},
        {205, "Reset Content"},
        {206, "Partial Content"},
        {207, "Multi-Status"},
        {208, "Already Reported"},
        {226, "IM Used"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {305, "Use Proxy"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Payload Too Large"},
        {414, "URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"},
        {418, "I'm a teapot"},
        {421, "Misdirected Request"},
        {422, "Unprocessable Entity"},
        {423, "Locked"},
        {424, "Failed Dependency"},
        {426, "Upgrade Required"},
        {428, "Precondition Required"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
        {506, "Variant Also Negotiates"},
        {507, "Insufficient Storage"},
        {508, "Loop Detected"},
        {510, "Not Extended"},
        {511, "Network Authentication Required"},
    };
    for (const auto& r : razoes) {
        if (r.codigo == status) return r.texto;
    }
    return "<unknown status code>";
}

}  // namespace

std::string texto_falha_download(long status) {
    return "`Download request failed with status: " + std::to_string(status) + " " +
           std::string(razao_status(status)) + "`";
}

}  // namespace nuvra::dorvi
