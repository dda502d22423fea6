// The bridge's messages as both shells carry them: what the page posts, what goes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_falso.h"
#include "dorvi/src/ponte.h"

namespace nuvra::dorvi::teste {
namespace {

std::vector<std::string> respostas_a(std::string_view mensagem) {
    AppFalso app;
    std::vector<std::string> respostas;
    atender_mensagem(app, mensagem, [&](std::string r) { respostas.push_back(std::move(r)); });
    return respostas;
}

TEST(Ponte, CadaChamadaTemUmaRespostaComOIdDela) {
    const std::string sem_id =
        R"({"id":4,"ok":false,"erro":"Argumento inválido para o comando abrir: falta a chave id."})";
    struct Caso {
        std::string mensagem;
        std::vector<std::string> respostas;
    } casos[] = {
        {R"({"id":1,"cmd":"Estado","args":{}})",
         {R"({"id":1,"ok":false,"erro":"comando não encontrado: Estado"})"}},
        {R"({"id":2.5,"cmd":"estado "})",
         {R"({"id":2.5,"ok":false,"erro":"comando não encontrado: estado "})"}},
        {R"({"id":3})", {R"({"id":3,"ok":false,"erro":"pedido inválido"})"}},
        {R"({"id":3,"cmd":5})", {R"({"id":3,"ok":false,"erro":"pedido inválido"})"}},
        // Arguments that are not an object count as none.
        {R"({"id":4,"cmd":"abrir","args":["x"]})", {sem_id}},
        // Without a numeric id there is nobody to answer.
        {R"({"cmd":"Estado"})", {}},
        {R"({"id":"1","cmd":"Estado"})", {}},
        {R"([1,2])", {}},
        {"não é json", {}},
        {"", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        EXPECT_EQ(respostas_a(c.mensagem), c.respostas);
    }
}

TEST(Ponte, EventosLevamONomeEOPayloadNaOrdemEscrita) {
    EXPECT_EQ(mensagem_evento("atualizado", "p"), R"({"evento":"atualizado","payload":"p"})");
    EXPECT_EQ(mensagem_evento("pedido", nlohmann::ordered_json{{"tipo", "abrir"}, {"id", "x"}}),
              R"({"evento":"pedido","payload":{"tipo":"abrir","id":"x"}})");
}

// Both shells take a page's address, a message's sender and a navigation's target as ours only
// through this check: a look-alike host or another scheme must never pass.
TEST(Ponte, SoAOrigemDaPaginaDoShellENossa) {
    const struct {
        MeioPonte meio;
        std::string_view endereco;
        bool nossa;
    } casos[] = {
        {MeioPonte::webkit, "dorvi://localhost/", true},
        {MeioPonte::webkit, "dorvi://localhost/fonts/inter-400.woff2?v=1#x", true},
        {MeioPonte::webkit, "dorvi://localhost", false},
        {MeioPonte::webkit, "dorvi://localhost.exemplo.com/", false},
        {MeioPonte::webkit, "dorvi://localhost:80/", false},
        {MeioPonte::webkit, "DORVI://localhost/", false},
        {MeioPonte::webkit, "https://dorvi.localhost/", false},
        {MeioPonte::webview2, "https://dorvi.localhost/", true},
        {MeioPonte::webview2, "https://dorvi.localhost/index.html", true},
        {MeioPonte::webview2, "https://dorvi.localhost", false},
        {MeioPonte::webview2, "https://dorvi.localhost.exemplo.com/", false},
        {MeioPonte::webview2, "http://dorvi.localhost/", false},
        {MeioPonte::webview2, "dorvi://localhost/", false},
        {MeioPonte::webview2, "about:blank", false},
        {MeioPonte::webview2, "", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.endereco);
        EXPECT_EQ(da_nossa_origem(c.meio, c.endereco), c.nossa);
        // The address a shell loads first is its own.
        EXPECT_TRUE(da_nossa_origem(c.meio, std::string(origem_pagina(c.meio)) + "/"));
    }
}

TEST(Ponte, OScriptEscolheOCanalDoShell) {
    EXPECT_TRUE(script_ponte(MeioPonte::webkit).ends_with(")('webkit');"));
    EXPECT_TRUE(script_ponte(MeioPonte::webview2).ends_with(")('webview2');"));
}

}  // namespace
}  // namespace nuvra::dorvi::teste
