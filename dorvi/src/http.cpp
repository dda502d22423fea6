#include "dorvi/src/http.h"

#include <curl/curl.h>

#include "comum/caminho_texto.h"
#include "dorvi/src/servidor.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <mutex>

namespace nuvra::dorvi {

namespace {

std::mutex mutex_autoridades;
std::string arquivo_autoridades;  // guarded by mutex_autoridades

std::atomic<std::chrono::milliseconds> limite_parada{std::chrono::seconds(60)};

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

// The maker's server is reached over https alone, and so is every address it names; plain http
// only when the configured server itself is http (a stand-in on this machine). Whatever else
// libcurl speaks (file, gopher, dict...) would let a manifest make the app talk to local services.
const char* protocolos_permitidos() {
    return minusculas(endereco_servidor()).starts_with("http://") ? "http,https" : "https";
}

struct Transferencia {
    CURL* curl = nullptr;
    RespostaHttp resposta;
    const AoCabecalho* ao_cabecalho = nullptr;
    const AoCorpo* ao_corpo = nullptr;
    std::uint64_t maximo_corpo = 0;
    std::uint64_t recebido = 0;  // of the final answer, as handed over
    // The bodies of earlier answers, which libcurl reads and throws away when it follows a
    // redirect: they count against maximo_corpo as much as the final one.
    std::uint64_t corpos_anteriores = 0;
    curl_off_t corpo_atual = 0;           // libcurl's count for the answer being read
    std::chrono::milliseconds parada{0};  // 0: not watched
    std::chrono::steady_clock::time_point ultimo_byte = std::chrono::steady_clock::now();
    long status_da_cabeca = 0;  // of the head being read
    bool cabeca_entregue = false;
    bool parado = false;    // a callback asked to stop
    bool excedido = false;  // the body passed maximo_corpo
    bool sem_bytes = false;

    bool entregar_cabeca() {
        cabeca_entregue = true;
        resposta.status = status_da_cabeca;
        if (resposta.status == 0) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &resposta.status);
        return ao_cabecalho == nullptr || !*ao_cabecalho || (*ao_cabecalho)(resposta);
    }

    // Hands the head over once; false when the transfer must stop there, marked why.
    bool abrir_corpo() {
        if (!entregar_cabeca()) {
            parado = true;
            return false;
        }
        if (anuncio_excede()) {
            excedido = true;
            return false;
        }
        return true;
    }

    // What the bound still allows once the earlier answers' bodies are counted.
    std::uint64_t restante() const {
        return maximo_corpo - std::min(maximo_corpo, corpos_anteriores);
    }

    bool passou_do_maximo(std::uint64_t corpo) const {
        return maximo_corpo > 0 && corpo > restante();
    }

    // A body announced longer than the bound is refused before any of it is read.
    bool anuncio_excede() const {
        if (maximo_corpo == 0) return false;
        const std::string* anunciado = resposta.cabecalho("content-length");
        if (anunciado == nullptr) return false;
        std::uint64_t valor = 0;
        const char* fim = anunciado->data() + anunciado->size();
        const auto [resto, erro] = std::from_chars(anunciado->data(), fim, valor);
        return erro == std::errc::result_out_of_range ||
               (erro == std::errc() && resto == fim && passou_do_maximo(valor));
    }

    // A head that libcurl does not follow: 1xx heads come before it, a 3xx with a location
    // leads to the next request.
    bool cabeca_final() const {
        if (status_da_cabeca < 200) return false;
        return status_da_cabeca < 300 || status_da_cabeca >= 400 ||
               resposta.cabecalho("location") == nullptr;
    }
};

// Every head line of every answer (redirects and 1xx included) passes here; a status line
// starts a new head, so only the final answer's headers remain.
size_t ao_linha_cabecalho(char* dados, size_t, size_t n, void* usuario) {
    auto& t = *static_cast<Transferencia*>(usuario);
    t.ultimo_byte = std::chrono::steady_clock::now();
    std::string_view linha(dados, n);
    if (linha.starts_with("HTTP/")) {
        t.resposta.cabecalhos.clear();
        t.resposta.motivo.clear();
        t.status_da_cabeca = 0;
        // "HTTP/1.1 404 Not Found": the code, then the reason.
        auto primeiro = linha.find(' ');
        if (primeiro != std::string_view::npos) {
            auto segundo = linha.find(' ', primeiro + 1);
            auto codigo = aparar(linha.substr(primeiro + 1, segundo - primeiro - 1));
            for (char c : codigo.substr(0, 3)) {
                if (c < '0' || c > '9') break;
                t.status_da_cabeca = t.status_da_cabeca * 10 + (c - '0');
            }
            if (segundo != std::string_view::npos) {
                t.resposta.motivo = std::string(aparar(linha.substr(segundo + 1)));
            }
        }
    } else if (aparar(linha).empty()) {
        if (t.cabeca_entregue) return n;
        if (t.cabeca_final()) {
            // The status decides before any body: a failing answer is not waited for.
            if (!t.abrir_corpo()) return 0;
        } else if (t.status_da_cabeca >= 300 && t.anuncio_excede()) {
            // A redirect whose body alone passes the bound is not followed.
            t.excedido = true;
            return 0;
        }
    } else if (auto dois_pontos = linha.find(':'); dois_pontos != std::string_view::npos) {
        t.resposta.cabecalhos.emplace_back(minusculas(aparar(linha.substr(0, dois_pontos))),
                                           std::string(aparar(linha.substr(dois_pontos + 1))));
    }
    return n;
}

size_t ao_pedaco(char* dados, size_t, size_t n, void* usuario) {
    auto& t = *static_cast<Transferencia*>(usuario);
    t.ultimo_byte = std::chrono::steady_clock::now();
    if (!t.cabeca_entregue && !t.abrir_corpo()) return 0;
    t.recebido += n;
    if (t.passou_do_maximo(t.recebido)) {
        t.excedido = true;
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

// Called after every read, and about once a second even while nothing arrives. `baixado` counts
// the body of the answer being read, a redirect's too, and starts again at 0 with the next one.
int ao_progresso(void* usuario, curl_off_t, curl_off_t baixado, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transferencia*>(usuario);
    if (baixado < t.corpo_atual) t.corpos_anteriores += static_cast<std::uint64_t>(t.corpo_atual);
    t.corpo_atual = baixado;
    if (t.passou_do_maximo(static_cast<std::uint64_t>(baixado))) {
        t.excedido = true;
        return 1;
    }
    if (t.parada.count() == 0 || std::chrono::steady_clock::now() - t.ultimo_byte <= t.parada)
        return 0;
    t.sem_bytes = true;
    return 1;
}

ResultadoHttp<RespostaHttp> transferir(const PedidoHttp& pedido, const AoCabecalho* ao_cabecalho,
                                       const AoCorpo* ao_corpo) {
    iniciar_curl();
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        return std::unexpected(FalhaHttp{.texto = "não foi possível iniciar o cliente HTTP"});
    }
    Transferencia t{.curl = curl,
                    .ao_cabecalho = ao_cabecalho,
                    .ao_corpo = ao_corpo,
                    .maximo_corpo = pedido.maximo_corpo};
    char erro[CURL_ERROR_SIZE] = {};

    curl_slist* lista = nullptr;
    bool tem_tipo = false;
    for (const auto& c : pedido.cabecalhos) {
        lista = curl_slist_append(lista, c.c_str());
        tem_tipo = tem_tipo || minusculas(c).starts_with("content-type:");
    }
    if (pedido.ler_ate_fechar) {
        // The server must end the body by closing, as it is not read by its length.
        lista = curl_slist_append(lista, "Connection: close");
        curl_easy_setopt(curl, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    }
    if (pedido.vigiar_parada) t.parada = limite_parada.load();
    if (pedido.vigiar_parada || pedido.maximo_corpo > 0) {
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, ao_progresso);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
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
    const char* protocolos = protocolos_permitidos();
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, protocolos);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocolos);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, lista);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // A proxy's own head is not the answer.
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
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
    } else if (t.excedido) {
        resultado = std::unexpected(
            FalhaHttp{.com_resposta = t.cabeca_entregue,
                      .texto = "a resposta passa de " + std::to_string(t.maximo_corpo) + " bytes"});
    } else if (t.sem_bytes) {
        resultado = std::unexpected(FalhaHttp{
            .com_resposta = t.cabeca_entregue,
            .tempo_esgotado = true,
            .texto = "nenhum byte chegou em " + std::to_string(t.parada.count()) + " ms"});
    } else if (codigo != CURLE_OK) {
        FalhaHttp falha{.com_resposta = t.cabeca_entregue,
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

ResultadoHttp<RespostaHttp> enviar_http(const PedidoHttp& pedido, const AoCabecalho& ao_cabecalho) {
    return transferir(pedido, &ao_cabecalho, nullptr);
}

ResultadoHttp<RespostaHttp> enviar_http(const PedidoHttp& pedido, const AoCabecalho& ao_cabecalho,
                                        const AoCorpo& ao_corpo) {
    return transferir(pedido, &ao_cabecalho, &ao_corpo);
}

void usar_autoridades(std::filesystem::path arquivo_ca) {
    std::lock_guard trava(mutex_autoridades);
    arquivo_autoridades = texto_de_caminho(arquivo_ca).value_or("");
}

void usar_limite_parada(std::chrono::milliseconds limite) {
    limite_parada = limite;
}

}  // namespace nuvra::dorvi
