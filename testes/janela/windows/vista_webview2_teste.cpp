// The WebView2 shell driven through test doubles of the SDK's interfaces: Wine has no WebView2
// runtime, so the environment, controller, view and event arguments are the tests' own, built on
// bases generated from the SDK's WebView2.h. What the runtime itself would do with the calls
// (render, run the script, end its processes) is out of reach here: the doubles answer as the
// SDK documents, at once or later from the message loop.
#include <gtest/gtest.h>

#include <windows.h>

#include <wrl/client.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/windows/texto_largo.h"
#include "dorvi/config/aplicativo.h"
#include "dorvi/src/aplicativo_shell.h"
#include "dorvi/src/dados.h"
#include "dorvi/src/ponte.h"
#include "dorvi/src/windows/vista_webview2.h"
#include "duplos_webview2.h"
#include "testes/apoio/caixa.h"
#include "testes/apoio/processo.h"
#include "testes/integracao/windows/apoio_windows.h"

namespace nuvra::teste {
namespace {

using namespace std::chrono_literals;

using dorvi::AplicativoShell;
using dorvi::VistaWeb;
using Microsoft::WRL::ComPtr;

// Request double that only reports its URI, handing out a copy through copia_sdk as the SDK's
// string getters do.
class FalsoPedido final : public BaseICoreWebView2WebResourceRequest {
  public:
    explicit FalsoPedido(std::wstring u) : uri(std::move(u)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* u) override {
        *u = copia_sdk(uri);
        return S_OK;
    }
    std::wstring uri;
};

// Arguments of a resource request. The shell reads the request through get_Request and answers
// through put_Response, which keeps the answer in resposta for the test to read. With recusar set,
// the answer is refused with recusa and resposta stays empty.
class FalsosArgsPedido final : public BaseICoreWebView2WebResourceRequestedEventArgs {
  public:
    explicit FalsosArgsPedido(std::wstring uri) : pedido(novo<FalsoPedido>(std::move(uri))) {}
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** p) override {
        dar(pedido, p);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* r) override {
        if (recusar) return recusa;
        // The cast holds as long as the shell builds its responses through the doubles'
        // environment, which makes FalsaResposta objects.
        resposta = static_cast<FalsaResposta*>(r);
        return S_OK;
    }
    bool recusar = false;
    ComPtr<FalsoPedido> pedido;
    ComPtr<FalsaResposta> resposta;
};

// Arguments of a message posted by the page: the origin it came from and its body as JSON text.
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

// Arguments of a navigation about to start. The shell's verdict lands in cancelada, which stays
// FALSE when put_Cancel is never called.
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

class FalsosArgsFalha final : public BaseICoreWebView2ProcessFailedEventArgs {
  public:
    explicit FalsosArgsFalha(COREWEBVIEW2_PROCESS_FAILED_KIND t) : tipo(t) {}
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* t) override {
        *t = tipo;
        return S_OK;
    }
    COREWEBVIEW2_PROCESS_FAILED_KIND tipo;
};

// Arguments of a request for a new window; tratada records whether the shell marked it handled.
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
    // Ending the app and opening links are not exercised here, so both do nothing and succeed.
    void encerrar(int) override {}
    Resultado<void> abrir_url(const std::string&) override { return {}; }
    // Set once montar_vista has succeeded. Until then, entregar_a_pagina drops whatever is meant
    // for the page.
    std::unique_ptr<VistaWeb> vista;

  private:
    // Runs the task at once on the calling thread. A page call is therefore answered before
    // postar_da_pagina returns, and the tests can read postadas straight after it.
    void postar_no_principal(std::function<void()> tarefa) override { tarefa(); }
    void mostrar_agora() override {}
    void entregar_a_pagina(const std::string& mensagem) override {
        if (vista) vista->entregar(mensagem);
    }
};

// The application's log, in a data folder of the test's own.
class Log {
  public:
    // Members are built in declaration order, so the box exists before the data folder is pointed
    // into it and before the log path is formed under it. The constructor then creates the folder
    // the log is written to.
    Log() { fs::create_directories(arquivo_.parent_path()); }
    std::string conteudo() const { return ler_arquivo(arquivo_); }
    // Matches a whole message: the text must follow a space and end its line, so a line that
    // merely begins with it is not counted.
    bool tem(std::string_view linha) const {
        return conteudo().find(" " + std::string(linha) + "\n") != std::string::npos;
    }

  private:
    Caixa caixa_;
    PastaDadosDoUsuario dados_{caixa_.raiz()};
    fs::path arquivo_ = caixa_ / "Nuvra" / "dorvi.log";
};

class VistaWebView2 : public ::testing::Test {
  protected:
    void SetUp() override {
        // A message-only window is enough to parent the view. It is never shown, which is why the
        // view starts hidden.
        janela = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                 nullptr);
        auto vista = dorvi::montar_vista(ambientes.fabrica(), janela, app);
        ASSERT_TRUE(vista) << vista.error();
        app.vista = std::move(*vista);
    }
    // Members are destroyed in reverse order, so app and the view it owns go before ambientes and
    // the doubles they call into.
    void TearDown() override { DestroyWindow(janela); }

    // Always the most recently made environment, so after the view is recreated controle() and
    // pagina() lead to the new one.
    FalsoAmbiente& ambiente() { return *ambientes.criados.back().Get(); }
    FalsoControle& controle() { return *ambiente().controle.Get(); }
    FalsaVista& pagina() { return *controle().vista.Get(); }

    // Calls the handler the shell registered on the view directly, as the runtime would. It
    // returns the arguments so the caller can see which answer, if any, was set.
    ComPtr<FalsosArgsPedido> pedir(const std::wstring& uri, bool recusar = false) {
        auto args = novo<FalsosArgsPedido>(uri);
        args->recusar = recusar;
        pagina().ao_pedido->Invoke(&pagina(), args.Get());
        return args;
    }
    void postar_da_pagina(const std::wstring& origem, const std::string& json) {
        // The page's JSON is passed as wide text, the form in which the SDK delivers it.
        auto args = novo<FalsosArgsMensagem>(origem, largo(json));
        pagina().ao_mensagem->Invoke(&pagina(), args.Get());
    }

    HWND janela = nullptr;
    Ambientes ambientes;
    AppComVista app;
};

TEST_F(VistaWebView2, OScriptDaPonteEntraAntesDaPrimeiraNavegacao) {
    // The bridge script has to be registered before the first navigation, or the first page load
    // would run without it.
    EXPECT_EQ(pagina().ordem,
              (std::vector<std::string>{"script", "navegar https://dorvi.localhost/"}));
    EXPECT_EQ(pagina().script, largo(dorvi::script_ponte(dorvi::MeioPonte::webview2)));
}

TEST_F(VistaWebView2, OsArquivosEmbutidosSaoServidosDaMemoriaComAPoliticaNoHtml) {
    // One filter covers every resource kind on the app's own host. The handler must still leave
    // other hosts alone, as the last request of this test checks.
    ASSERT_EQ(pagina().filtros.size(), 1u);
    EXPECT_EQ(pagina().filtros[0].first, L"https://dorvi.localhost/*");
    EXPECT_EQ(pagina().filtros[0].second, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);

    // The served bytes are compared with the sources in ui/, read through the host's path.
    const std::string ui = std::string(NUVRA_RAIZ) + "/ui/";
    const std::wstring politica =
        L"Content-Security-Policy: " + largo(dorvi::config::politica_conteudo) + L"\r\n";
    struct Caso {
        const wchar_t* uri;
        const char* arquivo;
        const wchar_t* tipo;
    };
    // Paths with no embedded file fall back to index.html. The escaped path with a query and
    // fragment resolves to dorvi.js, so the escape is undone and the query and fragment are
    // dropped before the lookup.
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
        auto resposta = pedir(c.uri)->resposta;
        ASSERT_TRUE(resposta);
        EXPECT_EQ(resposta->status, 200);
        EXPECT_EQ(resposta->razao, L"OK");
        EXPECT_EQ(resposta->corpo, ler_arquivo(do_host(ui + c.arquivo)));
        const std::wstring tipo = std::wstring(L"Content-Type: ") + c.tipo + L"\r\n";
        // Only HTML answers carry the content security policy header, placed after the type.
        EXPECT_EQ(resposta->cabecalhos,
                  std::wstring(c.tipo) == L"text/html" ? tipo + politica : tipo);
    }
    // Another origin's requests are left to the web view.
    EXPECT_FALSE(pedir(L"https://exemplo.com/dorvi.css")->resposta);
}

TEST_F(VistaWebView2, ChamadasDaPaginaSaoRespondidasPelaPonte) {
    // Command names are matched as written: "Estado" is unknown, while "estado" is answered even
    // with no args.
    postar_da_pagina(L"https://dorvi.localhost/", R"({"id":7,"cmd":"Estado","args":{}})");
    postar_da_pagina(L"https://dorvi.localhost/index.html", R"({"id":8,"cmd":"estado"})");
    ASSERT_EQ(pagina().postadas.size(), 2u);
    EXPECT_EQ(pagina().postadas[0],
              R"({"id":7,"ok":false,"erro":"comando não encontrado: Estado"})");
    // Parsed rather than compared as text, so only the fields named here are checked.
    const auto resposta = nlohmann::ordered_json::parse(pagina().postadas[1]);
    EXPECT_EQ(resposta["id"], 8);
    EXPECT_EQ(resposta["ok"], true);
    EXPECT_EQ(resposta["valor"]["versao"], dorvi::config::versao);
}

TEST_F(VistaWebView2, MensagensDeOutraOrigemSaoIgnoradas) {
    // A foreign host, a host that only begins with the app's host name, the plain http scheme,
    // about:blank and an empty origin are each dropped without any answer.
    for (const wchar_t* origem : {L"https://exemplo.com/", L"https://dorvi.localhost.exemplo.com/",
                                  L"http://dorvi.localhost/", L"about:blank", L""}) {
        SCOPED_TRACE(estreito(origem));
        postar_da_pagina(origem, R"({"id":1,"cmd":"Estado"})");
    }
    EXPECT_TRUE(pagina().postadas.empty());
}

TEST_F(VistaWebView2, UmEventoChegaAPagina) {
    // An event is posted as an object holding evento and payload, with the payload as given.
    app.emitir("pedido", nlohmann::ordered_json{{"id", "x"}, {"tipo", "abrir"}});
    EXPECT_EQ(
        pagina().postadas,
        (std::vector<std::string>{R"({"evento":"pedido","payload":{"id":"x","tipo":"abrir"}})"}));
}

TEST_F(VistaWebView2, NavegarParaForaENovasJanelasSaoRecusados) {
    // Navigation is allowed only within the app's own https origin and cancelled anywhere else. A
    // new window request is marked handled, so none is opened.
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
    // At creation the view's bounds are the parent's whole client area. ajustar replaces them, and
    // focar reaches the controller once.
    EXPECT_TRUE(EqualRect(&controle().limites, &cliente));
    const RECT area{0, 0, 800, 600};
    app.vista->ajustar(area);
    EXPECT_TRUE(EqualRect(&controle().limites, &area));
    app.vista->focar();
    EXPECT_EQ(controle().focos, 1);
}

TEST_F(VistaWebView2, CriadaEscondidaNaJanelaAindaEscondida) {
    // The bounds are set first and the view is then hidden, since its window is not visible.
    EXPECT_EQ(controle().chamadas, (std::vector<std::string>{"limites", "escondida"}));
}

TEST_F(VistaWebView2, UmaRespostaOuMensagemRecusadaFicaNoLog) {
    Log log;
    // A refused answer leaves no response and is logged with the request's path.
    // PostWebMessageAsJson, made to fail through falhas, is logged as an undelivered message. Both
    // log lines carry the access-denied system text the doubles fail with.
    EXPECT_FALSE(pedir(L"https://dorvi.localhost/dorvi.css", true)->resposta);
    ambientes.falhas.chamada = "PostWebMessageAsJson";
    app.emitir("atualizado", "x");
    const std::string texto = texto_erro_sistema(ERROR_ACCESS_DENIED);
    EXPECT_TRUE(log.tem("a página (WebView2) não recebeu /dorvi.css: " + texto)) << log.conteudo();
    EXPECT_TRUE(log.tem("a página (WebView2) não recebeu uma mensagem: " + texto))
        << log.conteudo();
}

TEST_F(VistaWebView2, UmProcessoQueFalhaRecarregaOuRecriaAVista) {
    Log log;
    // Expected reaction for each kind: the page's process ending or hanging triggers a reload, a
    // GPU process ending does nothing visible, and the browser process ending builds a whole new
    // view.
    struct Caso {
        COREWEBVIEW2_PROCESS_FAILED_KIND tipo;
        bool recarrega, recria;
        const char* linha;
    };
    for (const auto& c : {
             Caso{COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, true, false,
                  "a página (WebView2) foi recarregada: o processo da página terminou"},
             Caso{COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE, true, false,
                  "a página (WebView2) foi recarregada: o processo da página não responde"},
             Caso{COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED, false, false, nullptr},
             Caso{COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED, false, true,
                  "a visão da página (WebView2) foi recriada: o navegador dela terminou"},
         }) {
        SCOPED_TRACE(static_cast<int>(c.tipo));
        // Holding the old environment keeps its controller and view alive, so the reference below
        // stays valid even after a recreation replaces criados.back().
        ComPtr<FalsoAmbiente> antigo = ambientes.criados.back();
        FalsaVista& vista = *antigo->controle->vista.Get();
        // Cleared so that only what the failure itself causes is compared.
        vista.ordem.clear();
        auto args = novo<FalsosArgsFalha>(c.tipo);
        vista.ao_falhar->Invoke(&vista, args.Get());

        EXPECT_EQ(vista.ordem, c.recarrega ? std::vector<std::string>{"recarregar"}
                                           : std::vector<std::string>{});
        // A recreation shows as a new environment at the end of criados.
        EXPECT_EQ(ambientes.criados.back().Get() != antigo.Get(), c.recria);
        if (c.linha) {
            EXPECT_TRUE(log.tem(c.linha)) << log.conteudo();
        }
        if (!c.recria) continue;
        // The lost view lets go of everything; the new one is registered and loaded again,
        // and the bridge speaks through it.
        EXPECT_TRUE(vista.fichas.empty());
        EXPECT_EQ(antigo->controle->chamadas.back(), "fechada");
        EXPECT_EQ(pagina().ordem,
                  (std::vector<std::string>{"script", "navegar https://dorvi.localhost/"}));
        // Five registrations: web messages, resource requests, navigation start, new windows and
        // process failures, matching the add_ calls in the set-up's list.
        EXPECT_EQ(pagina().fichas.size(), 5u);
        postar_da_pagina(L"https://dorvi.localhost/", R"({"id":3,"cmd":"x"})");
        EXPECT_EQ(pagina().postadas,
                  (std::vector<std::string>{
                      R"({"id":3,"ok":false,"erro":"comando não encontrado: x"})"}));
        // The answer went through the new view only; the old one received nothing.
        EXPECT_TRUE(vista.postadas.empty());
    }
}

TEST_F(VistaWebView2, UmNavegadorQueNaoVoltaETentadoDeNovoAoMostrar) {
    Log log;
    // With Navigate failing, the recreation cannot finish and is logged with the access-denied
    // text.
    ambientes.falhas.chamada = "Navigate";
    auto args = novo<FalsosArgsFalha>(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
    pagina().ao_falhar->Invoke(&pagina(), args.Get());
    EXPECT_TRUE(log.tem("a visão da página (WebView2) não pôde ser recriada: " +
                        texto_erro_sistema(ERROR_ACCESS_DENIED)))
        << log.conteudo();

    ambientes.falhas.chamada.clear();
    // Showing the view retries the recreation. criados then holds the first environment, the
    // failed one and the new one, three in all.
    app.vista->exibir(true);
    EXPECT_EQ(ambientes.criados.size(), 3u);
    EXPECT_EQ(pagina().ordem,
              (std::vector<std::string>{"script", "navegar https://dorvi.localhost/"}));
}

TEST_F(VistaWebView2, FecharEsperaONavegadorSair) {
    struct Caso {
        const char* nome;
        bool sai;
    };
    for (const auto& c : {Caso{"sai depois de fechada", true}, Caso{"não sai", false}}) {
        SCOPED_TRACE(c.nome);
        // A real sleeping process's id is given as the browser's, so fechar waits on an actual
        // process exit.
        Processo navegador({utf8(do_host(DORMIR_EXE))});
        auto vista = dorvi::montar_vista(ambientes.fabrica(), janela, app,
                                         {.saida_navegador = c.sai ? 60s : 50ms});
        ASSERT_TRUE(vista) << vista.error();
        pagina().navegador = static_cast<UINT32>(navegador.pid());
        // The browser leaves only once the view is closed, and not at once. It is ended through
        // a handle of its own: the test's handle must stay open to see whether it has left.
        controle().ao_fechar = [&c, pid = navegador.pid()] {
            if (!c.sai) return;
            depois([pid] {
                HANDLE processo = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
                TerminateProcess(processo, 0);
                CloseHandle(processo);
            });
        };
        (*vista)->fechar();
        EXPECT_EQ(controle().chamadas.back(), "fechada");
        EXPECT_TRUE(pagina().fichas.empty());
        // The process has exited exactly when it was made to leave. Otherwise fechar returned at
        // its 50 ms deadline with the process still running.
        EXPECT_EQ(navegador.esperar_por(0ms).has_value(), c.sai);
    }
}

// Each call of the set-up that fails ends the start with the system's text for its code, and a
// controller already made is closed again.
TEST(VistaWebView2Montagem, CadaChamadaQueFalhaImpedeAMontagem) {
    HWND janela =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    // Each name makes that one call of the doubles fail, and every failure must give the same
    // error text.
    for (const char* chamada :
         {"CreateCoreWebView2Controller", "controle concluído", "put_Bounds", "put_IsVisible",
          "AddScriptToExecuteOnDocumentCreated", "script concluído", "add_WebMessageReceived",
          "AddWebResourceRequestedFilter", "add_WebResourceRequested", "add_NavigationStarting",
          "add_NewWindowRequested", "add_ProcessFailed", "Navigate"}) {
        SCOPED_TRACE(chamada);
        Ambientes ambientes{.falhas = {chamada}};
        AppComVista app;
        auto vista = dorvi::montar_vista(ambientes.fabrica(), janela, app);
        ASSERT_FALSE(vista);
        EXPECT_EQ(vista.error(), "a visão da página (WebView2) não pôde ser criada: " +
                                     texto_erro_sistema(ERROR_ACCESS_DENIED));
        const auto& chamadas = ambientes.criados.back()->controle->chamadas;
        // The first two fail before any controller exists, so only the later calls leave a
        // controller that has to be closed again.
        const bool criado = std::string_view(chamada) != "CreateCoreWebView2Controller" &&
                            std::string_view(chamada) != "controle concluído";
        EXPECT_EQ(!chamadas.empty() && chamadas.back() == "fechada", criado);
    }
    DestroyWindow(janela);
}

// The runtime answers from the message loop: within the deadline the view is made, past it the
// start fails with the system's timeout text.
TEST(VistaWebView2Montagem, ACriacaoTemPrazo) {
    HWND janela =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    struct Caso {
        const char* nome;
        Conclusao quando;
        bool criada;
    };
    for (const auto& c :
         {Caso{"mais tarde", Conclusao::depois, true}, Caso{"nunca", Conclusao::nunca, false}}) {
        SCOPED_TRACE(c.nome);
        Ambientes ambientes{.quando = c.quando};
        AppComVista app;
        auto vista = dorvi::montar_vista(ambientes.fabrica(), janela, app,
                                         {.criacao = c.criada ? 60s : 100ms});
        ASSERT_EQ(vista.has_value(), c.criada);
        if (!c.criada) {
            EXPECT_EQ(vista.error(), "a visão da página (WebView2) não pôde ser criada: " +
                                         texto_erro_sistema(ERROR_TIMEOUT));
        }
    }
    DestroyWindow(janela);
}

// The environment: answered later or never, and tried once more while a leaving process still
// holds the profile.
TEST(AmbienteWebView2, TemPrazoETentaDeNovoComOPerfilEmUso) {
    // A profile still in use is answered as ERROR_INVALID_STATE, and a missing runtime as
    // ERROR_FILE_NOT_FOUND.
    const HRESULT em_uso = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    const HRESULT sem_runtime = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    struct Caso {
        const char* nome;
        std::vector<HRESULT> respostas;  // one per call; none: never answers
        int chamadas;
        std::optional<int> erro;
    };
    // Only the in-use answer is retried, and only once. In use then free takes two calls and
    // succeeds, in use twice fails with the in-use text, and a missing runtime fails after one
    // call even though a second answer is queued.
    for (const auto& c : {
             Caso{"pronto mais tarde", {S_OK}, 1, std::nullopt},
             Caso{"nunca", {}, 1, ERROR_TIMEOUT},
             Caso{"em uso, depois livre", {em_uso, S_OK}, 2, std::nullopt},
             Caso{"em uso duas vezes", {em_uso, em_uso}, 2, ERROR_INVALID_STATE},
             Caso{"sem o runtime", {sem_runtime, S_OK}, 1, ERROR_FILE_NOT_FOUND},
         }) {
        SCOPED_TRACE(c.nome);
        Falhas nenhuma;
        int chamadas = 0;
        std::wstring perfil;
        // Records the profile folder and counts the calls. Each listed answer is delivered later
        // through depois, and a call past the listed answers is never answered. The call itself
        // always returns S_OK, so failures arrive only through the completion.
        const dorvi::CriadorAmbiente criar =
            [&](PCWSTR pasta, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* h) {
                perfil = pasta;
                const size_t vez = static_cast<size_t>(chamadas++);
                if (vez < c.respostas.size()) {
                    const HRESULT r = c.respostas[vez];
                    // A failed answer passes no environment.
                    auto criado = SUCCEEDED(r) ? novo<FalsoAmbiente>(nenhuma, Conclusao::ja)
                                               : ComPtr<FalsoAmbiente>();
                    depois(
                        [h = ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(h),
                         r, criado] { h->Invoke(r, criado.Get()); });
                }
                return S_OK;
            };
        auto ambiente = dorvi::criar_ambiente(
            criar, L"C:\\perfil",
            {.criacao = c.respostas.empty() ? 100ms : 60s, .pausa_perfil = 10ms});
        EXPECT_EQ(chamadas, c.chamadas);
        EXPECT_EQ(perfil, L"C:\\perfil");
        if (c.erro) {
            ASSERT_FALSE(ambiente);
            EXPECT_EQ(ambiente.error(), texto_erro_sistema(*c.erro));
        } else {
            ASSERT_TRUE(ambiente) << ambiente.error();
            EXPECT_NE(ambiente->Get(), nullptr);
        }
    }
}

TEST(PerfilWebView2, FicaNaPastaDeDadosDoAplicativo) {
    ASSERT_TRUE(dorvi::pasta_dados());
    // The web profile lives in a WebView2 folder inside the app's data folder.
    EXPECT_EQ(dorvi::pasta_perfil_web(), *dorvi::pasta_dados() / "WebView2");
}

}  // namespace
}  // namespace nuvra::teste
