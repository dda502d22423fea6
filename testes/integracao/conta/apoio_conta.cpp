/*
 * Support for the sign-in tests: driving and reading the test server's /_teste/conta route, a
 * browser callback started on its own thread for each opened URL, raw loopback TCP requests, a
 * loopback port nobody listens on, and keyring queries through the secret-tool command. The
 * keyring helpers share one attribute set, so lookup, search and store all address the same entry.
 */
#include "apoio_conta.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include <gtest/gtest.h>

#include "dorvi/src/http.h"
#include "plataforma/escuta_loopback.h"
#include "testes/apoio/processo.h"

namespace nuvra::dorvi::teste {

namespace {

constexpr const char* atributos = "target 'dispositivo.Nuvra Dorvi' user dispositivo";

}  // namespace

void ServidorConta::ajustar(const nlohmann::json& ajuste) const {
    auto r = enviar_http({.metodo = "POST",
                          .url = endereco() + "/_teste/conta",
                          .cabecalhos = {"Content-Type: application/json"},
                          .corpo = ajuste.dump()});
    // ASSERT in a void function only returns from `ajustar`.
    ASSERT_TRUE(r) << r.error().texto;
    ASSERT_EQ(r->status, 204);
}

nlohmann::json ServidorConta::registro() const {
    auto r = enviar_http({.url = endereco() + "/_teste/conta"});
    // This helper returns a value, so it throws, since gtest's ASSERT macros can only be used in
    // void functions.
    if (!r || r->status != 200) throw std::runtime_error("registro do servidor_dev");
    return nlohmann::json::parse(r->corpo);
}

// Joins every browser thread so callbacks that capture test objects finish before the handle is
// destroyed.
AppComNavegador::~AppComNavegador() {
    for (auto& fio : fios_)
        fio.join();
}

// An injected failure returns before any browser thread starts. The lock guards `fios_` against
// concurrent calls.
Resultado<void> AppComNavegador::abrir_url(const std::string& url) {
    if (falha_ao_abrir) return falha(*falha_ao_abrir);
    std::lock_guard trava(mutex_);
    if (navegador) fios_.emplace_back(navegador, url);
    return {};
}

Pagina seguir(const std::string& url) {
    auto r = enviar_http({.url = url, .limite = std::chrono::seconds(30)});
    // A failed request yields status 0 and an empty body.
    if (!r) return {};
    return {static_cast<int>(r->status), r->corpo};
}

std::string pedido_cru(int porta, const std::string& envio) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    endereco.sin_port = htons(static_cast<std::uint16_t>(porta));
    std::string resposta;
    // Reads until the peer closes. An empty `envio` still connects and waits for the listener to
    // answer or close. MSG_NOSIGNAL keeps a closed listener from raising SIGPIPE.
    if (connect(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) == 0 &&
        send(s, envio.data(), envio.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(envio.size())) {
        char bloco[4096];
        for (ssize_t n; (n = recv(s, bloco, sizeof bloco, 0)) > 0;)
            resposta.append(bloco, static_cast<std::size_t>(n));
    }
    close(s);
    return resposta;
}

int porta_fechada() {
    // Returns the port of a loopback listener held only inside this call.
    auto escuta = plataforma::EscutaLoopback::abrir_loopback();
    if (!escuta) throw std::runtime_error(escuta.error());
    return escuta->porta();
}

std::string segredo_no_chaveiro() {
    // stderr is discarded, so a missing item gives an empty string.
    return nuvra::teste::rodar_shell(std::string("secret-tool lookup ") + atributos +
                                     " 2>/dev/null")
        .texto;
}

int itens_no_chaveiro() {
    std::string saida = nuvra::teste::rodar_shell(std::string("secret-tool search --all ") +
                                                  atributos + " 2>/dev/null")
                            .texto;
    int itens = 0;
    // Counts one item for each line that begins with "[/"; a "[/" in the middle of a line is not
    // counted.
    for (std::size_t p = 0; (p = saida.find("[/", p)) != std::string::npos; ++p)
        if (p == 0 || saida[p - 1] == '\n') ++itens;
    return itens;
}

void guardar_com_secret_tool(const std::string& segredo) {
    FILE* processo =
        popen((std::string("secret-tool store --label=Outro ") + atributos).c_str(), "w");
    ASSERT_NE(processo, nullptr);
    // Written without a trailing newline, so the stored secret is exactly these bytes. pclose must
    // report exit status 0.
    fwrite(segredo.data(), 1, segredo.size(), processo);
    ASSERT_EQ(pclose(processo), 0);
}

}  // namespace nuvra::dorvi::teste
