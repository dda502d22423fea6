// The application's own update: the manifest and the setup programs, read from
// <dados>/atualizacao/ at every request so tests and the demo can publish while it runs.
//   GET /dorvi/latest.json   latest.json there ("{servidor}" stands for the base address),
//                            or 204 when there is none
//   GET /dorvi/<nome>        the file <nome> there, 404 when missing
//   GET /_teste/atualizacao  {"verificacoes": n, "downloads": n} counted so far
//   POST /_teste/atualizacao {"manifesto": {"status", "cortar"}, "setup": {"status", "cortar"}}
//                            an error status for the manifest or for every setup program,
//                            its body dropped after "cortar" bytes (absent: back to normal)
// `publicar-atualizacao` beside this file signs a setup program and writes latest.json.
#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "ferramentas/servidor-dev/rotas.h"

namespace nuvra::servidor_dev {

namespace {

std::optional<std::string> ler(const std::filesystem::path& caminho) {
    std::ifstream arquivo(caminho, std::ios::binary);
    if (!arquivo) return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>()};
}

std::string substituir(std::string texto, std::string_view de, std::string_view para) {
    for (auto pos = texto.find(de); pos != std::string::npos;
         pos = texto.find(de, pos + para.size())) {
        texto.replace(pos, de.size(), para);
    }
    return texto;
}

struct Contagem {
    std::atomic<int> verificacoes{0};
    std::atomic<int> downloads{0};
};

struct Falha {
    int status = 0;  // 0: none
    std::optional<std::size_t> cortar;
};

struct Falhas {
    std::mutex mutex;
    Falha manifesto, setup;
};

Falha ler_falha(const nlohmann::json& j) {
    if (!j.is_object()) return {};
    Falha f{.status = j.value("status", 0)};
    if (j.contains("cortar")) f.cortar = j["cortar"].get<std::size_t>();
    return f;
}

// True when the answer was an error set by a test.
bool responder_falha(Falhas& falhas, Falha Falhas::*qual, httplib::Response& r) {
    Falha f;
    {
        std::lock_guard trava(falhas.mutex);
        f = falhas.*qual;
    }
    if (f.status == 0) return false;
    r.status = f.status;
    responder_cortado(r, "erro de teste", "text/plain", f.cortar);
    return true;
}

}  // namespace

void registrar_atualizacao(httplib::Server& servidor, Opcoes& opcoes) {
    auto contagem = std::make_shared<Contagem>();
    auto falhas = std::make_shared<Falhas>();
    const auto pasta = opcoes.dados / "atualizacao";
    const std::string endereco = opcoes.endereco;

    servidor.Get("/dorvi/latest.json", [=](const httplib::Request&, httplib::Response& r) {
        ++contagem->verificacoes;
        if (responder_falha(*falhas, &Falhas::manifesto, r)) return;
        auto manifesto = ler(pasta / "latest.json");
        if (!manifesto) {
            r.status = 204;
            return;
        }
        r.set_content(substituir(*manifesto, "{servidor}", endereco), "application/json");
    });
    // One path component of safe characters: nothing outside the folder can be named.
    servidor.Get(R"(/dorvi/([A-Za-z0-9_+-][A-Za-z0-9._+-]*))", [=](const httplib::Request& pedido,
                                                                   httplib::Response& r) {
        ++contagem->downloads;
        if (responder_falha(*falhas, &Falhas::setup, r)) return;
        // Streamed: a test may serve a large sparse file.
        const auto caminho = pasta / pedido.matches[1].str();
        std::error_code ec;
        const auto tamanho = std::filesystem::file_size(caminho, ec);
        auto arquivo = std::make_shared<std::ifstream>(caminho, std::ios::binary);
        if (ec || !*arquivo) {
            r.status = 404;
            return;
        }
        r.set_content_provider(
            tamanho, "application/octet-stream",
            [arquivo](std::size_t inicio, std::size_t n, httplib::DataSink& sink) {
                std::vector<char> bloco(std::min<std::size_t>(n, 65536));
                arquivo->seekg(static_cast<std::streamoff>(inicio));
                arquivo->read(bloco.data(), static_cast<std::streamsize>(bloco.size()));
                const auto lidos = arquivo->gcount();
                return lidos > 0 && sink.write(bloco.data(), static_cast<std::size_t>(lidos));
            });
    });
    servidor.Get("/_teste/atualizacao", [=](const httplib::Request&, httplib::Response& r) {
        nlohmann::json contado = {{"verificacoes", contagem->verificacoes.load()},
                                  {"downloads", contagem->downloads.load()}};
        r.set_content(contado.dump(), "application/json");
    });
    servidor.Post("/_teste/atualizacao", [=](const httplib::Request& pedido, httplib::Response& r) {
        const auto j = nlohmann::json::parse(pedido.body, nullptr, false);
        if (!j.is_object()) {
            r.status = 400;
            return;
        }
        std::lock_guard trava(falhas->mutex);
        falhas->manifesto = ler_falha(j.value("manifesto", nlohmann::json()));
        falhas->setup = ler_falha(j.value("setup", nlohmann::json()));
        r.status = 204;
    });
}

}  // namespace nuvra::servidor_dev
