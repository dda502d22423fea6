// Sign-in and sign-out, with switches and a record that tests read at run time:
//   GET  /login?porta=N&estado=S  redirects the browser to
//        http://127.0.0.1:N/retorno?estado=S&codigo=C with a fresh one-time code C.
//   POST /api/dispositivo  {"codigo","maquina","nome"}: an issued, unused code gives
//        {"dispositivo": a fresh token, "conta": the account}; any other code gives 400.
//   POST /api/sair  with "Authorization: Bearer <token>": 204.
//   POST /_teste/conta  {"status", "corpo", "conta", "sufixo_codigo", "corpo_sair"} replaces
//        the switches (absent keys go back to their defaults): an error status for
//        /api/dispositivo, a body served as it is instead of the answer, another account, text
//        appended to every code (to carry characters that must reach the server undecoded), a
//        200 answer to /api/sair with a body of that many bytes.
//   GET  /_teste/conta  {"dispositivo": [{"corpo","tipo"}...], "sair": ["<Authorization>"...],
//        "tokens": [every token issued], "sair_enviado": bytes of /api/sair bodies handed to
//        the connection so far}: what arrived, in order.
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ferramentas/servidor-dev/rotas.h"

namespace nuvra::servidor_dev {

namespace {

struct AjusteConta {
    int status = 200;
    std::optional<std::string> corpo;
    nlohmann::json conta = {
        {"id", "u-1"}, {"nome", "Usuária de Teste"}, {"email", "teste@exemplo.com"}};
    std::string sufixo_codigo;
    std::size_t corpo_sair = 0;
};

struct EstadoConta {
    std::mutex mutex;
    AjusteConta ajuste;
    std::set<std::string> codigos;  // issued and not used yet
    nlohmann::json dispositivo = nlohmann::json::array();
    nlohmann::json sair = nlohmann::json::array();
    nlohmann::json tokens = nlohmann::json::array();
    // Counted before each write, so that a client that read the whole body finds it whole.
    std::atomic<std::size_t> sair_enviado{0};
};

std::string aleatorio(const char* prefixo) {
    unsigned char bytes[12];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return std::string(prefixo) + hex;
}

// The raw query value: httplib decodes parameters, and the state must go back unchanged.
std::string parametro_cru(const std::string& alvo, const std::string& nome) {
    auto consulta = alvo.find('?');
    if (consulta == std::string::npos) return {};
    std::string resto = alvo.substr(consulta + 1);
    std::size_t inicio = 0;
    while (inicio <= resto.size()) {
        auto fim = resto.find('&', inicio);
        if (fim == std::string::npos) fim = resto.size();
        std::string parte = resto.substr(inicio, fim - inicio);
        if (parte.rfind(nome + "=", 0) == 0) return parte.substr(nome.size() + 1);
        inicio = fim + 1;
    }
    return {};
}

}  // namespace

void registrar_conta(httplib::Server& servidor, Opcoes&) {
    if (sodium_init() < 0) std::abort();
    auto estado = std::make_shared<EstadoConta>();

    servidor.Get("/login", [estado](const httplib::Request& req, httplib::Response& res) {
        const std::string porta = parametro_cru(req.target, "porta");
        const std::string estado_login = parametro_cru(req.target, "estado");
        if (porta.empty() || porta.find_first_not_of("0123456789") != std::string::npos) {
            res.status = 400;
            return;
        }
        std::string codigo;
        {
            std::lock_guard trava(estado->mutex);
            codigo = aleatorio("c-") + estado->ajuste.sufixo_codigo;
            estado->codigos.insert(codigo);
        }
        res.set_redirect("http://127.0.0.1:" + porta + "/retorno?estado=" + estado_login +
                         "&codigo=" + codigo);
    });

    servidor.Post("/api/dispositivo", [estado](const httplib::Request& req,
                                               httplib::Response& res) {
        std::lock_guard trava(estado->mutex);
        estado->dispositivo.push_back(
            {{"corpo", req.body}, {"tipo", req.get_header_value("Content-Type")}});
        const AjusteConta& ajuste = estado->ajuste;
        if (ajuste.status != 200) {
            res.status = ajuste.status;
            res.set_content("erro de teste", "text/plain");
            return;
        }
        const auto pedido = nlohmann::json::parse(req.body, nullptr, false);
        const auto codigo = pedido.is_object() ? pedido.find("codigo") : pedido.end();
        if (codigo == pedido.end() || !codigo->is_string() ||
            estado->codigos.erase(codigo->get<std::string>()) == 0) {
            res.status = 400;
            res.set_content("código inválido", "text/plain");
            return;
        }
        if (ajuste.corpo) {
            res.set_content(*ajuste.corpo, "application/json");
            return;
        }
        const std::string token = aleatorio("t-");
        estado->tokens.push_back(token);
        res.set_content(nlohmann::json({{"dispositivo", token}, {"conta", ajuste.conta}}).dump(),
                        "application/json");
    });

    servidor.Post("/api/sair", [estado](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard trava(estado->mutex);
        estado->sair.push_back(req.get_header_value("Authorization"));
        const std::size_t corpo = estado->ajuste.corpo_sair;
        if (corpo == 0) {
            res.status = 204;
            return;
        }
        res.set_content_provider(corpo, "text/plain",
                                 [estado](std::size_t, std::size_t n, httplib::DataSink& sink) {
                                     const std::string bloco(std::min<std::size_t>(n, 65536), 'x');
                                     estado->sair_enviado += bloco.size();
                                     return sink.write(bloco.data(), bloco.size());
                                 });
    });

    servidor.Post("/_teste/conta", [estado](const httplib::Request& req, httplib::Response& res) {
        const auto j = nlohmann::json::parse(req.body, nullptr, false);
        if (!j.is_object()) {
            res.status = 400;
            return;
        }
        AjusteConta ajuste;
        if (j.contains("status")) ajuste.status = j["status"].get<int>();
        if (j.contains("corpo")) ajuste.corpo = j["corpo"].get<std::string>();
        if (j.contains("conta")) ajuste.conta = j["conta"];
        if (j.contains("sufixo_codigo")) ajuste.sufixo_codigo = j["sufixo_codigo"];
        if (j.contains("corpo_sair")) ajuste.corpo_sair = j["corpo_sair"].get<std::size_t>();
        std::lock_guard trava(estado->mutex);
        estado->ajuste = std::move(ajuste);
        res.status = 204;
    });

    servidor.Get("/_teste/conta", [estado](const httplib::Request&, httplib::Response& res) {
        std::lock_guard trava(estado->mutex);
        nlohmann::json registro = {{"dispositivo", estado->dispositivo},
                                   {"sair", estado->sair},
                                   {"tokens", estado->tokens},
                                   {"sair_enviado", estado->sair_enviado.load()}};
        res.set_content(registro.dump(), "application/json");
    });
}

}  // namespace nuvra::servidor_dev
