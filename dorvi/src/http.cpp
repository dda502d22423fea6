#include "dorvi/src/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace nuvra::dorvi {

namespace {

std::mutex mutex_autoridades;
std::string arquivo_autoridades;  // guarded by mutex_autoridades

std::string autoridades() {
    std::lock_guard trava(mutex_autoridades);
    return arquivo_autoridades;
}

void iniciar_curl() {
    static std::once_flag uma_vez;
    std::call_once(uma_vez, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string_view aparar(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

std::string minusculas(std::string_view s) {
    std::string r(s);
    std::ranges::transform(r, r.begin(), [](unsigned char c) { return std::tolower(c); });
    return r;
}

struct Transferencia {
    CURL* curl = nullptr;
    RespostaHttp resposta;
    const AoCabecalho* ao_cabecalho = nullptr;
    const AoCorpo* ao_corpo = nullptr;
    bool cabeca_completa = false;  // the blank line ending the current head has arrived
    bool cabeca_entregue = false;
    bool parado = false;

    bool entregar_cabeca() {
        cabeca_entregue = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &resposta.status);
        return ao_cabecalho == nullptr || !*ao_cabecalho || (*ao_cabecalho)(resposta);
    }
};

// Every head line of every answer (redirects and 1xx included) passes here; a status line
// starts a new head, so only the final answer's headers remain.
size_t ao_linha_cabecalho(char* dados, size_t, size_t n, void* usuario) {
    auto& t = *static_cast<Transferencia*>(usuario);
    std::string_view linha(dados, n);
    if (linha.starts_with("HTTP/")) {
        t.resposta.cabecalhos.clear();
        t.resposta.motivo.clear();
        t.cabeca_completa = false;
        // "HTTP/1.1 404 Not Found": the reason follows the code.
        auto primeiro = linha.find(' ');
        if (primeiro != std::string_view::npos) {
            auto segundo = linha.find(' ', primeiro + 1);
            if (segundo != std::string_view::npos) {
                t.resposta.motivo = std::string(aparar(linha.substr(segundo + 1)));
            }
        }
    } else if (aparar(linha).empty()) {
        t.cabeca_completa = true;
    } else if (auto dois_pontos = linha.find(':'); dois_pontos != std::string_view::npos) {
        t.resposta.cabecalhos.emplace_back(minusculas(aparar(linha.substr(0, dois_pontos))),
                                           std::string(aparar(linha.substr(dois_pontos + 1))));
    }
    return n;
}

size_t ao_pedaco(char* dados, size_t, size_t n, void* usuario) {
    auto& t = *static_cast<Transferencia*>(usuario);
    if (!t.cabeca_entregue && !t.entregar_cabeca()) {
        t.parado = true;
        return 0;
    }
    std::string_view pedaco(dados, n);
    if (t.ao_corpo == nullptr) {
        t.resposta.corpo.append(pedaco);
    } else if (!(*t.ao_corpo)(pedaco)) {
        t.parado = true;
        return 0;
    }
    return n;
}

ResultadoHttp<RespostaHttp> transferir(const PedidoHttp& pedido, const AoCabecalho* ao_cabecalho,
                                       const AoCorpo* ao_corpo) {
    iniciar_curl();
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        return std::unexpected(FalhaHttp{.texto = "não foi possível iniciar o cliente HTTP"});
    }
    Transferencia t{.curl = curl, .ao_cabecalho = ao_cabecalho, .ao_corpo = ao_corpo};
    char erro[CURL_ERROR_SIZE] = {};

    curl_slist* lista = nullptr;
    bool tem_tipo = false;
    for (const auto& c : pedido.cabecalhos) {
        lista = curl_slist_append(lista, c.c_str());
        tem_tipo = tem_tipo || minusculas(c).starts_with("content-type:");
    }
    if (pedido.metodo == "POST") {
        // libcurl would add a form content type and an Expect header of its own.
        if (!tem_tipo) lista = curl_slist_append(lista, "Content-Type:");
        lista = curl_slist_append(lista, "Expect:");
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(pedido.corpo.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, pedido.corpo.data());
    }
    curl_easy_setopt(curl, CURLOPT_URL, pedido.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, lista);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 65536L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(pedido.limite.count()));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ao_linha_cabecalho);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ao_pedaco);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    const std::string ca = autoridades();
    if (!ca.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());

    const CURLcode codigo = curl_easy_perform(curl);
    ResultadoHttp<RespostaHttp> resultado;
    if (t.parado) {
        resultado = std::move(t.resposta);
    } else if (codigo != CURLE_OK) {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t.resposta.status);
        FalhaHttp falha{
            .com_resposta = t.cabeca_entregue || (t.cabeca_completa && t.resposta.status >= 200),
            .tempo_esgotado = codigo == CURLE_OPERATION_TIMEDOUT,
            .texto = erro[0] != '\0' ? std::string(erro) : curl_easy_strerror(codigo)};
        resultado = std::unexpected(std::move(falha));
    } else {
        if (!t.cabeca_entregue) t.entregar_cabeca();
        resultado = std::move(t.resposta);
    }
    curl_easy_cleanup(curl);
    curl_slist_free_all(lista);
    return resultado;
}

}  // namespace

const std::string* RespostaHttp::cabecalho(std::string_view nome) const {
    for (const auto& [n, v] : cabecalhos) {
        if (n == nome) return &v;
    }
    return nullptr;
}

ResultadoHttp<RespostaHttp> enviar_http(const PedidoHttp& pedido) {
    return transferir(pedido, nullptr, nullptr);
}

ResultadoHttp<RespostaHttp> enviar_http(const PedidoHttp& pedido, const AoCabecalho& ao_cabecalho,
                                        const AoCorpo& ao_corpo) {
    return transferir(pedido, &ao_cabecalho, &ao_corpo);
}

void usar_autoridades(std::filesystem::path arquivo_ca) {
    std::lock_guard trava(mutex_autoridades);
    arquivo_autoridades = arquivo_ca.string();
}

}  // namespace nuvra::dorvi
