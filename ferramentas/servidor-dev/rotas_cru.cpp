// Answers that a well-behaved server library will not write, for tests of the client's edges:
//   POST /_teste/cru  {"cabeca", "arquivo"} sets the raw answer and gives
//     {"endereco": "http://127.0.0.1:<porta>"}, a second listener on which every connection,
//     whatever it asks, gets `cabeca` byte for byte, then the file pacotes/<arquivo> (when
//     given), and is closed.
// and responder_cortado, the helper behind the "cortar" and "atraso" switches of other routes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "ferramentas/servidor-dev/rotas.h"

namespace nuvra::servidor_dev {

namespace {

struct AjusteCru {
    std::mutex mutex;
    std::string cabeca = "HTTP/1.1 204 No Content\r\n\r\n";
    std::filesystem::path arquivo;
};

void enviar_tudo(int conexao, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = send(conexao, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void atender(int conexao, std::shared_ptr<AjusteCru> ajuste) {
    // The request's head is read and not looked at.
    std::string pedido;
    char bloco[4096];
    while (pedido.find("\r\n\r\n") == std::string::npos && pedido.size() < 65536) {
        const ssize_t n = recv(conexao, bloco, sizeof bloco, 0);
        if (n <= 0) break;
        pedido.append(bloco, static_cast<std::size_t>(n));
    }
    std::string resposta;
    std::filesystem::path arquivo;
    {
        std::lock_guard trava(ajuste->mutex);
        resposta = ajuste->cabeca;
        arquivo = ajuste->arquivo;
    }
    if (!arquivo.empty()) {
        std::ifstream entrada(arquivo, std::ios::binary);
        resposta.append(std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>());
    }
    enviar_tudo(conexao, resposta);
    shutdown(conexao, SHUT_WR);
    close(conexao);
}

// The listener's port; its thread runs until the process ends.
int escutar(std::shared_ptr<AjusteCru> ajuste) {
    const int escuta = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof endereco;
    if (escuta < 0 || bind(escuta, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
        listen(escuta, 16) != 0 ||
        getsockname(escuta, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) {
        std::abort();
    }
    std::thread([escuta, ajuste] {
        for (;;) {
            const int conexao = accept4(escuta, nullptr, nullptr, SOCK_CLOEXEC);
            if (conexao >= 0) std::thread(atender, conexao, ajuste).detach();
        }
    }).detach();
    return ntohs(endereco.sin_port);
}

}  // namespace

void responder_cortado(httplib::Response& res, std::string corpo, const std::string& tipo,
                       std::optional<std::size_t> cortar, int atraso_ms) {
    if (!cortar && atraso_ms <= 0) {
        res.set_content(std::move(corpo), tipo);
        return;
    }
    auto bytes = std::make_shared<std::string>(std::move(corpo));
    const std::size_t limite = std::min(cortar.value_or(bytes->size()), bytes->size());
    res.set_content_provider(
        bytes->size(), tipo,
        [bytes, limite, atraso_ms](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset == 0 && atraso_ms > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(atraso_ms));
            // false drops the connection short of the announced length.
            return offset < limite && sink.write(bytes->data() + offset, limite - offset);
        });
}

void registrar_cru(httplib::Server& servidor, Opcoes& opcoes) {
    auto ajuste = std::make_shared<AjusteCru>();
    const std::string endereco = "http://127.0.0.1:" + std::to_string(escutar(ajuste));
    const auto pacotes = opcoes.dados / "pacotes";
    servidor.Post("/_teste/cru", [=](const httplib::Request& req, httplib::Response& res) {
        const auto j = nlohmann::json::parse(req.body, nullptr, false);
        if (!j.is_object() || !j.contains("cabeca")) {
            res.status = 400;
            return;
        }
        {
            std::lock_guard trava(ajuste->mutex);
            ajuste->cabeca = j["cabeca"].get<std::string>();
            ajuste->arquivo =
                j.contains("arquivo") ? pacotes / j["arquivo"].get<std::string>() : "";
        }
        res.set_content(nlohmann::json{{"endereco", endereco}}.dump(), "application/json");
    });
}

}  // namespace nuvra::servidor_dev
