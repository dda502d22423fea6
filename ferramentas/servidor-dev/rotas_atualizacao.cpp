// The application's own update: the manifest and the setup programs, read from
// <dados>/atualizacao/ at every request so tests and the demo can publish while it runs.
//   GET /dorvi/latest.json   latest.json there ("{servidor}" stands for the base address),
//                            or 204 when there is none
//   GET /dorvi/<nome>        the file <nome> there, 404 when missing
//   GET /_teste/atualizacao  {"verificacoes": n, "downloads": n} counted so far
// `publicar-atualizacao` beside this file signs a setup program and writes latest.json.
#include <atomic>
#include <fstream>
#include <iterator>
#include <memory>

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

}  // namespace

void registrar_atualizacao(httplib::Server& servidor, Opcoes& opcoes) {
    auto contagem = std::make_shared<Contagem>();
    const auto pasta = opcoes.dados / "atualizacao";
    const std::string endereco = opcoes.endereco;

    servidor.Get("/dorvi/latest.json", [=](const httplib::Request&, httplib::Response& r) {
        ++contagem->verificacoes;
        auto manifesto = ler(pasta / "latest.json");
        if (!manifesto) {
            r.status = 204;
            return;
        }
        r.set_content(substituir(*manifesto, "{servidor}", endereco), "application/json");
    });
    // One path component of safe characters: nothing outside the folder can be named.
    servidor.Get(R"(/dorvi/([A-Za-z0-9_+-][A-Za-z0-9._+-]*))",
                 [=](const httplib::Request& pedido, httplib::Response& r) {
                     ++contagem->downloads;
                     auto bytes = ler(pasta / pedido.matches[1].str());
                     if (!bytes) {
                         r.status = 404;
                         return;
                     }
                     r.set_content(std::move(*bytes), "application/octet-stream");
                 });
    servidor.Get("/_teste/atualizacao", [=](const httplib::Request&, httplib::Response& r) {
        nlohmann::json contado = {{"verificacoes", contagem->verificacoes.load()},
                                  {"downloads", contagem->downloads.load()}};
        r.set_content(contado.dump(), "application/json");
    });
}

}  // namespace nuvra::servidor_dev
