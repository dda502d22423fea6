// Sign-in and sign-out on Windows against the real server stand-in: the browser's part is played
// by a thread that follows the login address, and the token is read back from the Credential
// Manager by another process.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <thread>

#include "app_falso.h"
#include "dorvi/src/conta.h"
#include "dorvi/src/http.h"
#include "dorvi/src/servidor.h"
#include "testes/integracao/windows/apoio_windows.h"

namespace nuvra::dorvi::teste {
namespace {

namespace t = nuvra::teste;

nlohmann::json registro_do_servidor() {
    auto r = enviar_http({.url = endereco_servidor() + "/_teste/conta"});
    EXPECT_TRUE(r && r->status == 200);
    return r ? nlohmann::json::parse(r->corpo, nullptr, false) : nlohmann::json();
}

// The browser: follows the login address to the listener, on a thread of its own. A client of
// its own, as a browser is: the app's refuses the hop from the https server to the plain http
// listener.
void navegar(const std::string& url) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // The stand-in's certificate is its own; Wine's Schannel takes any anyway.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t, size_t n, void*) -> size_t { return n; });
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
}

class AppComNavegador : public AppFalso {
  public:
    ~AppComNavegador() override {
        if (navegador_.joinable()) navegador_.join();
    }
    Resultado<void> abrir_url(const std::string& url) override {
        navegador_ = std::thread([url] { navegar(url); });
        return {};
    }

  private:
    std::thread navegador_;
};

std::string credencial_vista_de_fora() {
    t::Caixa caixa;
    t::Processo leitor({t::utf8(t::do_host(LER_CREDENCIAL_EXE)), t::utf8(caixa / "segredo")});
    EXPECT_EQ(t::codigo_de_saida(leitor), 0);
    return t::ler_arquivo(caixa / "segredo");
}

TEST(EntradaWindows, EntrarGuardaOTokenNoGerenciadorESairOApaga) {
    sair_local();
    AppComNavegador app;
    auto entrada = chamar(app, "entrar");
    ASSERT_TRUE(entrada) << entrada.error();
    EXPECT_EQ(nlohmann::json::parse(*entrada)["tipo"], "pronto");

    const auto tokens = registro_do_servidor()["tokens"];
    ASSERT_EQ(tokens.size(), 1u);
    const std::string token = tokens[0];
    EXPECT_EQ(credencial_vista_de_fora(), token);
    EXPECT_EQ(ler_acesso(), token);
    EXPECT_TRUE(ler_conta());

    ASSERT_TRUE(chamar(app, "sair"));
    EXPECT_EQ(registro_do_servidor()["sair"], nlohmann::json::array({"Bearer " + token}));
    EXPECT_EQ(credencial_vista_de_fora(), "<nenhuma>");
    EXPECT_FALSE(ler_conta());
}

}  // namespace
}  // namespace nuvra::dorvi::teste
