// The signed catalogue and the package downloads, with switches that tests flip at run time:
//   POST /_teste/catalogo  {"manifesto", "prefixo", "chave", "corpo", "status", "atraso_ms",
//     "cortar", "espacos", "redirecionar"} replaces the catalogue's setting (absent keys go
//     back to their defaults): the manifest to sign, another prefix or seed to sign with, a
//     body served as it is, an error status, a delay before the answer, the connection dropped
//     after that many bytes of the body, that many spaces after the envelope, a redirect back
//     to /api/catalogo itself.
//   POST /_teste/pacotes   {"sem_tamanho", "cortar", "atraso_ms", "status"} (an error answer
//     is cut and delayed the same way)
//     the defaults of every download; a download's own query (?sem_tamanho&cortar=N&
//     atraso_ms=N&status=N) goes first. sem_tamanho: chunked, no content-length; cortar: the
//     connection drops after N bytes of the announced length; atraso_ms: the head goes out,
//     the body waits.
#include <sodium.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "comum/configuracao.h"
#include "ferramentas/servidor-dev/rotas.h"

namespace nuvra::servidor_dev {

namespace {

std::string ler_arquivo(const std::filesystem::path& caminho) {
    std::ifstream arquivo(caminho, std::ios::binary);
    return {std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>()};
}

std::string aparar(std::string texto) {
    while (!texto.empty() && std::isspace(static_cast<unsigned char>(texto.back())))
        texto.pop_back();
    while (!texto.empty() && std::isspace(static_cast<unsigned char>(texto.front())))
        texto.erase(0, 1);
    return texto;
}

std::string substituir(std::string texto, std::string_view de, std::string_view para) {
    for (auto pos = texto.find(de); pos != std::string::npos;
         pos = texto.find(de, pos + para.size())) {
        texto.replace(pos, de.size(), para);
    }
    return texto;
}

// Ed25519 over prefix ‖ manifest with the seed (unpadded base64url); the signature the same way.
std::optional<std::string> assinar(std::string_view semente_b64, std::string_view prefixo,
                                   std::string_view manifesto) {
    unsigned char semente[crypto_sign_SEEDBYTES];
    size_t n = 0;
    if (sodium_base642bin(semente, sizeof semente, semente_b64.data(), semente_b64.size(), nullptr,
                          &n, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        n != sizeof semente) {
        return std::nullopt;
    }
    unsigned char publica[crypto_sign_PUBLICKEYBYTES], secreta[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(publica, secreta, semente);
    std::string mensagem(prefixo);
    mensagem += manifesto;
    unsigned char assinatura[crypto_sign_BYTES];
    crypto_sign_detached(assinatura, nullptr,
                         reinterpret_cast<const unsigned char*>(mensagem.data()), mensagem.size(),
                         secreta);
    sodium_memzero(secreta, sizeof secreta);
    char texto[sodium_base64_ENCODED_LEN(crypto_sign_BYTES,
                                         sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(texto, sizeof texto, assinatura, sizeof assinatura,
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return std::string(texto);
}

struct AjusteCatalogo {
    std::optional<std::string> manifesto, prefixo, chave, corpo;
    int status = 200;
    int atraso_ms = 0;
    std::optional<std::size_t> cortar;
    std::size_t espacos = 0;
    bool redirecionar = false;
};

struct AjustePacotes {
    bool sem_tamanho = false;
    std::optional<std::size_t> cortar;
    int atraso_ms = 0;
    int status = 200;
};

struct Estado {
    std::mutex mutex;
    AjusteCatalogo catalogo;
    AjustePacotes pacotes;
};

template <class T>
T campo(const nlohmann::json& j, const char* nome, T padrao) {
    return j.contains(nome) ? j[nome].get<T>() : padrao;
}

template <class T>
std::optional<T> campo_opcional(const nlohmann::json& j, const char* nome) {
    if (!j.contains(nome) || j[nome].is_null()) return std::nullopt;
    return j[nome].get<T>();
}

void responder_envelope(const Opcoes& opcoes, const AjusteCatalogo& ajuste,
                        httplib::Response& res) {
    if (ajuste.atraso_ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ajuste.atraso_ms));
    if (ajuste.redirecionar) {
        res.set_redirect("/api/catalogo");
        return;
    }
    if (ajuste.status != 200) {
        res.status = ajuste.status;
        responder_cortado(res, "erro de teste", "text/plain", ajuste.cortar);
        return;
    }
    if (ajuste.corpo) {
        responder_cortado(res, *ajuste.corpo, "application/json", ajuste.cortar);
        return;
    }
    std::string manifesto =
        ajuste.manifesto ? *ajuste.manifesto : ler_arquivo(opcoes.dados / "catalogo.json");
    if (manifesto.empty()) manifesto = R"({"apps":[]})";
    manifesto = substituir(std::move(manifesto), "{servidor}", opcoes.endereco);
    const std::string semente =
        ajuste.chave ? *ajuste.chave : aparar(ler_arquivo(opcoes.chave_catalogo));
    const auto assinatura =
        assinar(semente, ajuste.prefixo ? *ajuste.prefixo : std::string(config::prefixo_catalogo),
                manifesto);
    if (!assinatura) {
        res.status = 500;
        res.set_content("chave de assinatura ilegível", "text/plain");
        return;
    }
    nlohmann::json envelope = {{"manifesto", manifesto}, {"assinatura", *assinatura}};
    responder_cortado(res, envelope.dump() + std::string(ajuste.espacos, ' '), "application/json",
                      ajuste.cortar);
}

void responder_pacote(const Opcoes& opcoes, AjustePacotes ajuste, const httplib::Request& req,
                      httplib::Response& res) {
    const std::string nome = req.matches[1];
    if (req.has_param("sem_tamanho")) ajuste.sem_tamanho = true;
    if (req.has_param("cortar")) ajuste.cortar = std::stoull(req.get_param_value("cortar"));
    if (req.has_param("atraso_ms")) ajuste.atraso_ms = std::stoi(req.get_param_value("atraso_ms"));
    if (req.has_param("status")) ajuste.status = std::stoi(req.get_param_value("status"));

    const auto caminho = opcoes.dados / "pacotes" / nome;
    std::error_code ec;
    const auto tamanho = std::filesystem::file_size(caminho, ec);
    if (ajuste.status == 200 && ec) ajuste.status = 404;
    if (ajuste.status != 200) {
        res.status = ajuste.status;
        responder_cortado(res, "erro de teste", "text/plain", ajuste.cortar, ajuste.atraso_ms);
        return;
    }
    auto arquivo = std::make_shared<std::ifstream>(caminho, std::ios::binary);
    const std::size_t limite =
        ajuste.cortar ? std::min<std::size_t>(*ajuste.cortar, tamanho) : tamanho;
    const int atraso = ajuste.atraso_ms;
    // Sends up to 64 KiB per call from `offset`; false drops the connection.
    auto enviar = [arquivo, limite, atraso](std::size_t offset, httplib::DataSink& sink) {
        if (offset == 0 && atraso > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(atraso));
        if (offset >= limite) return false;
        char bloco[65536];
        arquivo->seekg(static_cast<std::streamoff>(offset));
        arquivo->read(bloco, static_cast<std::streamsize>(std::min(sizeof bloco, limite - offset)));
        const auto lidos = static_cast<std::size_t>(arquivo->gcount());
        return lidos > 0 && sink.write(bloco, lidos);
    };
    if (ajuste.sem_tamanho) {
        res.set_chunked_content_provider(
            "application/zip",
            [enviar, tamanho, limite](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= tamanho && limite == tamanho) {
                    sink.done();
                    return true;
                }
                return enviar(offset, sink);
            });
    } else {
        res.set_content_provider(
            tamanho, "application/zip",
            [enviar](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                return enviar(offset, sink);
            });
    }
}

}  // namespace

void registrar_catalogo(httplib::Server& servidor, Opcoes& opcoes) {
    if (sodium_init() < 0) std::abort();
    auto estado = std::make_shared<Estado>();

    servidor.Get("/api/catalogo",
                 [&opcoes, estado](const httplib::Request&, httplib::Response& res) {
                     AjusteCatalogo ajuste;
                     {
                         std::lock_guard trava(estado->mutex);
                         ajuste = estado->catalogo;
                     }
                     responder_envelope(opcoes, ajuste, res);
                 });

    servidor.Get(R"(/pacotes/([A-Za-z0-9._-]+))",
                 [&opcoes, estado](const httplib::Request& req, httplib::Response& res) {
                     AjustePacotes ajuste;
                     {
                         std::lock_guard trava(estado->mutex);
                         ajuste = estado->pacotes;
                     }
                     responder_pacote(opcoes, ajuste, req, res);
                 });

    servidor.Post(
        "/_teste/catalogo", [estado](const httplib::Request& req, httplib::Response& res) {
            const auto j = nlohmann::json::parse(req.body, nullptr, false);
            if (!j.is_object()) {
                res.status = 400;
                return;
            }
            AjusteCatalogo ajuste{.manifesto = campo_opcional<std::string>(j, "manifesto"),
                                  .prefixo = campo_opcional<std::string>(j, "prefixo"),
                                  .chave = campo_opcional<std::string>(j, "chave"),
                                  .corpo = campo_opcional<std::string>(j, "corpo"),
                                  .status = campo(j, "status", 200),
                                  .atraso_ms = campo(j, "atraso_ms", 0),
                                  .cortar = campo_opcional<std::size_t>(j, "cortar"),
                                  .espacos = campo<std::size_t>(j, "espacos", 0),
                                  .redirecionar = campo(j, "redirecionar", false)};
            std::lock_guard trava(estado->mutex);
            estado->catalogo = std::move(ajuste);
            res.status = 204;
        });

    servidor.Post("/_teste/pacotes", [estado](const httplib::Request& req, httplib::Response& res) {
        const auto j = nlohmann::json::parse(req.body, nullptr, false);
        if (!j.is_object()) {
            res.status = 400;
            return;
        }
        AjustePacotes ajuste{.sem_tamanho = campo(j, "sem_tamanho", false),
                             .cortar = campo_opcional<std::size_t>(j, "cortar"),
                             .atraso_ms = campo(j, "atraso_ms", 0),
                             .status = campo(j, "status", 200)};
        std::lock_guard trava(estado->mutex);
        estado->pacotes = ajuste;
        res.status = 204;
    });
}

}  // namespace nuvra::servidor_dev
