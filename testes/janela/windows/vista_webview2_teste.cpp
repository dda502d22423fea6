// The WebView2 shell driven through test doubles of the SDK's interfaces: Wine has no WebView2
// runtime, so the environment, controller, view and event arguments are the tests' own, built on
// bases generated from the SDK's WebView2.h. What the runtime itself would do with the calls
// (render, run the script) is out of reach here.
#include <gtest/gtest.h>

#include <windows.h>

#include <wrl/client.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/windows/texto_largo.h"
#include "dorvi/config/aplicativo.h"
#include "dorvi/src/aplicativo_shell.h"
#include "dorvi/src/dados.h"
#include "dorvi/src/ponte.h"
#include "dorvi/src/windows/vista_webview2.h"
#include "testes/integracao/windows/apoio_windows.h"
#include "webview2_bases.h"

namespace nuvra::teste {
namespace {

using dorvi::AplicativoShell;
using dorvi::VistaWeb;
using Microsoft::WRL::ComPtr;

std::wstring largo(std::string_view texto) {
    return utf16_de_utf8(texto).value();
}
std::string estreito(std::wstring_view texto) {
    return utf8_de_utf16(texto).value();
}

LPWSTR copia_sdk(const std::wstring& texto) {
    auto* copia = static_cast<LPWSTR>(CoTaskMemAlloc((texto.size() + 1) * sizeof(wchar_t)));
    std::copy(texto.c_str(), texto.c_str() + texto.size() + 1, copia);
    return copia;
}

// Hands out a reference as the SDK's getters do.
template <typename T, typename I>
void dar(const ComPtr<T>& objeto, I** saida) {
    *saida = objeto.Get();
    if (*saida != nullptr) (*saida)->AddRef();
}

template <typename T, typename... A>
ComPtr<T> novo(A&&... argumentos) {
    ComPtr<T> ponteiro;
    ponteiro.Attach(new T(std::forward<A>(argumentos)...));
    return ponteiro;
}

class FalsaResposta final : public BaseICoreWebView2WebResourceResponse {
  public:
    int status = 0;
    std::wstring razao, cabecalhos;
    std::string corpo;
};

class FalsaVista final : public BaseICoreWebView2 {
  public:
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR javaScript,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler*) override {
        ordem.push_back("script");
        script = javaScript;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        ordem.push_back("navegar " + estreito(uri));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
        postadas.push_back(estreito(json));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT contexto) override {
        filtros.push_back({uri, contexto});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h,
                                                     EventRegistrationToken*) override {
        ao_mensagem = h;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
        ICoreWebView2WebResourceRequestedEventHandler* h, EventRegistrationToken*) override {
        ao_pedido = h;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                     EventRegistrationToken*) override {
        ao_navegar = h;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h,
                                                     EventRegistrationToken*) override {
        ao_nova_janela = h;
        return S_OK;
    }

    std::vector<std::string> ordem;
    std::wstring script;
    std::vector<std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> filtros;
    std::vector<std::string> postadas;
    ComPtr<ICoreWebView2WebMessageReceivedEventHandler> ao_mensagem;
    ComPtr<ICoreWebView2WebResourceRequestedEventHandler> ao_pedido;
    ComPtr<ICoreWebView2NavigationStartingEventHandler> ao_navegar;
    ComPtr<ICoreWebView2NewWindowRequestedEventHandler> ao_nova_janela;
};

class FalsoControle final : public BaseICoreWebView2Controller {
  public:
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT area) override {
        limites = area;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** v) override {
        dar(vista, v);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override {
        ++focos;
        return S_OK;
    }

    RECT limites{-1, -1, -1, -1};
    int focos = 0;
    ComPtr<FalsaVista> vista = novo<FalsaVista>();
};

class FalsoAmbiente final : public BaseICoreWebView2Environment {
  public:
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* h) override {
        return h->Invoke(S_OK, controle.Get());
    }
    HRESULT STDMETHODCALLTYPE
    CreateWebResourceResponse(IStream* conteudo, int status, LPCWSTR razao, LPCWSTR cabecalhos,
                              ICoreWebView2WebResourceResponse** resposta) override {
        auto r = novo<FalsaResposta>();
        r->status = status;
        r->razao = razao;
        r->cabecalhos = cabecalhos;
        char bloco[4096];
        ULONG lidos = 0;
        while (SUCCEEDED(conteudo->Read(bloco, sizeof bloco, &lidos)) && lidos > 0)
            r->corpo.append(bloco, lidos);
        dar(r, resposta);
        return S_OK;
    }

    ComPtr<FalsoControle> controle = novo<FalsoControle>();
};

class FalsoPedido final : public BaseICoreWebView2WebResourceRequest {
  public:
    explicit FalsoPedido(std::wstring u) : uri(std::move(u)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* u) override {
        *u = copia_sdk(uri);
        return S_OK;
    }
    std::wstring uri;
};

class FalsosArgsPedido final : public BaseICoreWebView2WebResourceRequestedEventArgs {
  public:
    explicit FalsosArgsPedido(std::wstring uri) : pedido(novo<FalsoPedido>(std::move(uri))) {}
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** p) override {
        dar(pedido, p);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* r) override {
        resposta = static_cast<FalsaResposta*>(r);
        return S_OK;
    }
    ComPtr<FalsoPedido> pedido;
    ComPtr<FalsaResposta> resposta;
};

class FalsosArgsMensagem final : public BaseICoreWebView2WebMessageReceivedEventArgs {
  public:
    FalsosArgsMensagem(std::wstring o, std::wstring j) : origem(std::move(o)), json(std::move(j)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* s) override {
        *s = copia_sdk(origem);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* j) override {
        *j = copia_sdk(json);
        return S_OK;
    }
    std::wstring origem, json;
};

class FalsosArgsNavegacao final : public BaseICoreWebView2NavigationStartingEventArgs {
  public:
    explicit FalsosArgsNavegacao(std::wstring u) : uri(std::move(u)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* u) override {
        *u = copia_sdk(uri);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL c) override {
        cancelada = c;
        return S_OK;
    }
    std::wstring uri;
    BOOL cancelada = FALSE;
};

class FalsosArgsJanela final : public BaseICoreWebView2NewWindowRequestedEventArgs {
  public:
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL t) override {
        tratada = t;
        return S_OK;
    }
    BOOL tratada = FALSE;
};

// The core over the shell's view: answers and events go to the page through it.
class AppComVista final : public AplicativoShell {
  public:
    void encerrar(int) override {}
    Resultado<void> abrir_url(const std::string&) override { return {}; }
    std::unique_ptr<VistaWeb> vista;

  private:
    void postar_no_principal(std::function<void()> tarefa) override { tarefa(); }
    void mostrar_agora() override {}
    void entregar_a_pagina(const std::string& mensagem) override {
        if (vista) vista->entregar(mensagem);
    }
};

class VistaWebView2 : public ::testing::Test {
  protected:
    void SetUp() override {
        janela = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                 nullptr);
        auto vista = dorvi::montar_vista(ambiente.Get(), janela, app);
        ASSERT_TRUE(vista) << vista.error();
        app.vista = std::move(*vista);
    }
    void TearDown() override { DestroyWindow(janela); }

    FalsaVista& pagina() { return *ambiente->controle->vista.Get(); }

    ComPtr<FalsaResposta> pedir(const std::wstring& uri) {
        auto args = novo<FalsosArgsPedido>(uri);
        pagina().ao_pedido->Invoke(&pagina(), args.Get());
        return args->resposta;
    }
    void postar_da_pagina(const std::wstring& origem, const std::string& json) {
        auto args = novo<FalsosArgsMensagem>(origem, largo(json));
        pagina().ao_mensagem->Invoke(&pagina(), args.Get());
    }

    HWND janela = nullptr;
    ComPtr<FalsoAmbiente> ambiente = novo<FalsoAmbiente>();
    AppComVista app;
};

TEST_F(VistaWebView2, OScriptDaPonteEntraAntesDaPrimeiraNavegacao) {
    EXPECT_EQ(pagina().ordem,
              (std::vector<std::string>{"script", "navegar https://dorvi.localhost/"}));
    EXPECT_EQ(pagina().script, largo(dorvi::script_ponte(dorvi::MeioPonte::webview2)));
}

TEST_F(VistaWebView2, OsArquivosEmbutidosSaoServidosDaMemoriaComAPoliticaNoHtml) {
    ASSERT_EQ(pagina().filtros.size(), 1u);
    EXPECT_EQ(pagina().filtros[0].first, L"https://dorvi.localhost/*");
    EXPECT_EQ(pagina().filtros[0].second, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);

    const std::string ui = std::string(NUVRA_RAIZ) + "/ui/";
    const std::wstring politica =
        L"Content-Security-Policy: " + largo(dorvi::config::politica_conteudo) + L"\r\n";
    struct Caso {
        const wchar_t* uri;
        const char* arquivo;
        const wchar_t* tipo;
    };
    for (const auto& c :
         {Caso{L"https://dorvi.localhost/", "index.html", L"text/html"},
          Caso{L"https://dorvi.localhost/index", "index.html", L"text/html"},
          Caso{L"https://dorvi.localhost/nada.js", "index.html", L"text/html"},
          Caso{L"https://dorvi.localhost/dorvi.css", "dorvi.css", L"text/css"},
          Caso{L"https://dorvi.localhost/%64orvi.js?v=1#x", "dorvi.js", L"text/javascript"},
          Caso{L"https://dorvi.localhost/logo.png", "logo.png", L"image/png"},
          Caso{L"https://dorvi.localhost/fonts/inter-400.woff2", "fonts/inter-400.woff2",
               L"font/woff2"}}) {
        SCOPED_TRACE(estreito(c.uri));
        auto resposta = pedir(c.uri);
        ASSERT_TRUE(resposta);
        EXPECT_EQ(resposta->status, 200);
        EXPECT_EQ(resposta->razao, L"OK");
        EXPECT_EQ(resposta->corpo, ler(do_host(ui + c.arquivo)));
        const std::wstring tipo = std::wstring(L"Content-Type: ") + c.tipo + L"\r\n";
        EXPECT_EQ(resposta->cabecalhos,
                  std::wstring(c.tipo) == L"text/html" ? tipo + politica : tipo);
    }
    // Another origin's requests are left to the web view.
    EXPECT_FALSE(pedir(L"https://exemplo.com/dorvi.css"));
}

TEST_F(VistaWebView2, ChamadasDaPaginaSaoRespondidasPelaPonte) {
    postar_da_pagina(L"https://dorvi.localhost/", R"({"id":7,"cmd":"Estado","args":{}})");
    postar_da_pagina(L"https://dorvi.localhost/index.html", R"({"id":8,"cmd":"estado"})");
    ASSERT_EQ(pagina().postadas.size(), 2u);
    EXPECT_EQ(pagina().postadas[0],
              R"({"id":7,"ok":false,"erro":"comando não encontrado: Estado"})");
    const auto resposta = nlohmann::ordered_json::parse(pagina().postadas[1]);
    EXPECT_EQ(resposta["id"], 8);
    EXPECT_EQ(resposta["ok"], true);
    EXPECT_EQ(resposta["valor"]["versao"], dorvi::config::versao);
}

TEST_F(VistaWebView2, MensagensDeOutraOrigemSaoIgnoradas) {
    for (const wchar_t* origem : {L"https://exemplo.com/", L"https://dorvi.localhost.exemplo.com/",
                                  L"http://dorvi.localhost/", L"about:blank", L""}) {
        SCOPED_TRACE(estreito(origem));
        postar_da_pagina(origem, R"({"id":1,"cmd":"Estado"})");
    }
    EXPECT_TRUE(pagina().postadas.empty());
}

TEST_F(VistaWebView2, UmEventoChegaAPagina) {
    app.emitir("pedido", nlohmann::ordered_json{{"id", "x"}, {"tipo", "abrir"}});
    EXPECT_EQ(
        pagina().postadas,
        (std::vector<std::string>{R"({"evento":"pedido","payload":{"id":"x","tipo":"abrir"}})"}));
}

TEST_F(VistaWebView2, NavegarParaForaENovasJanelasSaoRecusados) {
    for (const auto& [uri, recusada] :
         std::vector<std::pair<std::wstring, BOOL>>{{L"https://dorvi.localhost/", FALSE},
                                                    {L"https://dorvi.localhost/index.html", FALSE},
                                                    {L"https://exemplo.com/", TRUE},
                                                    {L"https://dorvi.localhost.exemplo.com/", TRUE},
                                                    {L"about:blank", TRUE}}) {
        SCOPED_TRACE(estreito(uri));
        auto args = novo<FalsosArgsNavegacao>(uri);
        pagina().ao_navegar->Invoke(&pagina(), args.Get());
        EXPECT_EQ(args->cancelada, recusada);
    }
    auto janela_nova = novo<FalsosArgsJanela>();
    pagina().ao_nova_janela->Invoke(&pagina(), janela_nova.Get());
    EXPECT_TRUE(janela_nova->tratada);
}

TEST_F(VistaWebView2, AVistaSegueAAreaDaJanelaEOFoco) {
    RECT cliente{};
    GetClientRect(janela, &cliente);
    EXPECT_TRUE(EqualRect(&ambiente->controle->limites, &cliente));
    const RECT area{0, 0, 800, 600};
    app.vista->ajustar(area);
    EXPECT_TRUE(EqualRect(&ambiente->controle->limites, &area));
    app.vista->focar();
    EXPECT_EQ(ambiente->controle->focos, 1);
}

TEST(PerfilWebView2, FicaNaPastaDeDadosDoAplicativo) {
    ASSERT_TRUE(dorvi::pasta_dados());
    EXPECT_EQ(dorvi::pasta_perfil_web(), *dorvi::pasta_dados() / "WebView2");
}

}  // namespace
}  // namespace nuvra::teste
