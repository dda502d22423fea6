#include "apoio_integracao.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "dorvi/src/http.h"

namespace nuvra::dorvi::teste {

namespace fs = std::filesystem;

namespace {

// Uses gtest's `ASSERT`, which only returns from `postar` itself. A rejected switch is recorded as
// a failure, but the calling test carries on.
void postar(const std::string& url, const nlohmann::json& corpo) {
    auto r = enviar_http({.metodo = "POST",
                          .url = url,
                          .cabecalhos = {"Content-Type: application/json"},
                          .corpo = corpo.dump()});
    ASSERT_TRUE(r) << r.error().texto;
    ASSERT_EQ(r->status, 204) << url;
}

}  // namespace

void ServidorDev::ajustar_catalogo(const nlohmann::json& ajuste) const {
    postar(endereco() + "/_teste/catalogo", ajuste);
}

void ServidorDev::ajustar_pacotes(const nlohmann::json& ajuste) const {
    postar(endereco() + "/_teste/pacotes", ajuste);
}

// Returns an empty string when the request fails or the status is not 200, so callers check for
// emptiness. `at` throws if a 200 body lacks "endereco".
std::string ServidorDev::ajustar_cru(const nlohmann::json& ajuste) const {
    auto r = enviar_http({.metodo = "POST",
                          .url = endereco() + "/_teste/cru",
                          .cabecalhos = {"Content-Type: application/json"},
                          .corpo = ajuste.dump()});
    if (!r || r->status != 200) return {};
    return nlohmann::json::parse(r->corpo).at("endereco");
}

ServicoFalso::ServicoFalso(fs::path caminho, Responder responder, bool ler)
    : caminho_(std::move(caminho)), responder_(std::move(responder)), ler_(ler) {
    escuta_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    // The value-initialised struct leaves the last byte of `sun_path` zero, so the copied path is
    // always terminated, though it is cut short if it is too long.
    std::strncpy(endereco.sun_path, caminho_.c_str(), sizeof endereco.sun_path - 1);
    // Removes a socket file left at the path by an earlier run, since `bind` fails on an existing
    // file.
    fs::remove(caminho_);
    if (bind(escuta_, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
        listen(escuta_, 8) != 0) {
        throw std::runtime_error("socket do serviço falso");
    }
    // Started last, once the socket is listening and every member the thread reads is set.
    fio_ = std::thread([this] { servir(); });
}

// The order matters. The flag is set before `shutdown` wakes the blocked `accept4`, so `servir`
// returns instead of retrying. The join comes before `close`, so the thread never uses a closed
// descriptor.
ServicoFalso::~ServicoFalso() {
    parar_ = true;
    shutdown(escuta_, SHUT_RDWR);
    fio_.join();
    close(escuta_);
    fs::remove(caminho_);
}

void ServicoFalso::servir() {
    for (;;) {
        const int conexao = accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
        if (conexao < 0) {
            // A failed accept while not stopping is simply retried.
            if (parar_) return;
            continue;
        }
        // Plays a service that hangs up without reading anything.
        if (!ler_) {
            close(conexao);
            continue;
        }
        std::string linha;
        char bloco[4096];
        ssize_t n;
        // Reads until a newline has arrived, or until EOF or an error. Anything after the newline
        // stays in `linha`, and a client that closes early yields whatever arrived, possibly
        // nothing.
        while (linha.find('\n') == std::string::npos &&
               (n = read(conexao, bloco, sizeof bloco)) > 0) {
            linha.append(bloco, static_cast<std::size_t>(n));
        }
        {
            // Locked because `pedidos()` copies the list from the test's thread.
            std::lock_guard trava(mutex_);
            pedidos_.push_back(linha);
        }
        const std::string resposta = responder_(linha);
        // `send` may write only part of the reply, so it loops. `MSG_NOSIGNAL` keeps a client that
        // already left from raising `SIGPIPE` in the test process.
        for (std::size_t feito = 0; feito < resposta.size();) {
            const ssize_t w =
                send(conexao, resposta.data() + feito, resposta.size() - feito, MSG_NOSIGNAL);
            if (w <= 0) break;
            feito += static_cast<std::size_t>(w);
        }
        close(conexao);
    }
}

std::vector<std::string> ServicoFalso::pedidos() const {
    std::lock_guard trava(mutex_);
    return pedidos_;
}

nlohmann::json entrada(const std::string& id, const std::string& versao, const std::string& sha256,
                       const std::string& pacote, const std::string& exe, std::uint64_t tamanho,
                       const std::string& consulta) {
    // The url keeps the "{servidor}" placeholder; `entrada("app","1.0","ab","a.zip")` gives
    // "{servidor}/pacotes/a.zip" and the name "Programa app".
    return {{"id", id},         {"nome", "Programa " + id},
            {"versao", versao}, {"url", "{servidor}/pacotes/" + pacote + consulta},
            {"sha256", sha256}, {"tamanho", tamanho},
            {"exe", exe}};
}

std::string manifesto(const std::vector<nlohmann::json>& entradas) {
    // Serialises to the compact text `{"apps":[...]}`.
    return nlohmann::json{{"apps", entradas}}.dump();
}

}  // namespace nuvra::dorvi::teste
