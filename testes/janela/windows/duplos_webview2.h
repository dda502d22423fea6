// Test doubles of the SDK's interfaces for the WebView2 shell, on bases generated from the SDK's
// WebView2.h: Wine has no WebView2 runtime. They answer as the SDK documents, at once or later
// from this thread's message loop, record what the shell called, and refuse the one call a test
// names.
#pragma once

#include <windows.h>

#include <wrl/client.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/resultado.h"
#include "base/windows/texto_largo.h"
#include "dorvi/src/windows/vista_webview2.h"
#include "webview2_bases.h"

namespace nuvra::teste {

using Microsoft::WRL::ComPtr;

inline std::wstring largo(std::string_view texto) {
    return utf16_de_utf8(texto).value();
}
inline std::string estreito(std::wstring_view texto) {
    return utf8_de_utf16(texto).value();
}

inline LPWSTR copia_sdk(const std::wstring& texto) {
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

// Work the doubles leave for this thread's message loop, as the runtime answers later.
inline std::vector<std::function<void()>>& pendentes() {
    static std::vector<std::function<void()>> tarefas;
    return tarefas;
}
inline void CALLBACK ao_temporizador(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    auto tarefas = std::move(pendentes());
    pendentes().clear();
    for (auto& tarefa : tarefas)
        tarefa();
}
inline void depois(std::function<void()> tarefa) {
    pendentes().push_back(std::move(tarefa));
    SetTimer(nullptr, 0, 0, ao_temporizador);
}

// When a double answers an asynchronous call.
enum class Conclusao { ja, depois, nunca };

template <typename Handler, typename... A>
void concluir(Conclusao quando, Handler* h, A... argumentos) {
    if (quando == Conclusao::ja) h->Invoke(argumentos...);
    if (quando == Conclusao::depois)
        depois([h = ComPtr<Handler>(h), argumentos...] { h->Invoke(argumentos...); });
}

inline const HRESULT recusa = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);

// What a double is told to refuse: the name of one call of the SDK, or none.
struct Falhas {
    std::string chamada;
    bool em(std::string_view nome) const { return chamada == nome; }
};

class FalsaResposta final : public BaseICoreWebView2WebResourceResponse {
  public:
    int status = 0;
    std::wstring razao, cabecalhos;
    std::string corpo;
};

class FalsaVista final : public BaseICoreWebView2 {
  public:
    explicit FalsaVista(const Falhas& f) : falhas(f) {}

    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR javaScript,
        ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* h) override {
        if (falhas.em("AddScriptToExecuteOnDocumentCreated")) return recusa;
        ordem.push_back("script");
        script = javaScript;
        concluir(Conclusao::ja, h, falhas.em("script concluído") ? recusa : S_OK,
                 static_cast<LPCWSTR>(L"1"));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        if (falhas.em("Navigate")) return recusa;
        ordem.push_back("navegar " + estreito(uri));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reload() override {
        ordem.push_back("recarregar");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
        if (falhas.em("PostWebMessageAsJson")) return recusa;
        postadas.push_back(estreito(json));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
        LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT contexto) override {
        if (falhas.em("AddWebResourceRequestedFilter")) return recusa;
        filtros.push_back({uri, contexto});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* pid) override {
        *pid = navegador;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h,
                                                     EventRegistrationToken* t) override {
        return registrar("add_WebMessageReceived", ao_mensagem, h, t);
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
        ICoreWebView2WebResourceRequestedEventHandler* h, EventRegistrationToken* t) override {
        return registrar("add_WebResourceRequested", ao_pedido, h, t);
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                     EventRegistrationToken* t) override {
        return registrar("add_NavigationStarting", ao_navegar, h, t);
    }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h,
                                                     EventRegistrationToken* t) override {
        return registrar("add_NewWindowRequested", ao_nova_janela, h, t);
    }
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* h,
                                                EventRegistrationToken* t) override {
        return registrar("add_ProcessFailed", ao_falhar, h, t);
    }
    HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken t) override {
        return remover(t);
    }
    HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken t) override {
        return remover(t);
    }
    HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken t) override {
        return remover(t);
    }
    HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken t) override {
        return remover(t);
    }
    HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken t) override {
        return remover(t);
    }

    const Falhas& falhas;
    UINT32 navegador = 0;
    std::vector<std::string> ordem;
    std::wstring script;
    std::vector<std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> filtros;
    std::vector<std::string> postadas;
    // The tokens handed out and not yet taken back.
    std::vector<INT64> fichas;
    ComPtr<ICoreWebView2WebMessageReceivedEventHandler> ao_mensagem;
    ComPtr<ICoreWebView2WebResourceRequestedEventHandler> ao_pedido;
    ComPtr<ICoreWebView2NavigationStartingEventHandler> ao_navegar;
    ComPtr<ICoreWebView2NewWindowRequestedEventHandler> ao_nova_janela;
    ComPtr<ICoreWebView2ProcessFailedEventHandler> ao_falhar;

  private:
    template <typename H>
    HRESULT registrar(std::string_view nome, ComPtr<H>& guardado, H* h, EventRegistrationToken* t) {
        if (falhas.em(nome)) return recusa;
        guardado = h;
        t->value = ++ultima_ficha;
        fichas.push_back(t->value);
        return S_OK;
    }
    HRESULT remover(EventRegistrationToken t) {
        std::erase(fichas, t.value);
        return S_OK;
    }
    INT64 ultima_ficha = 0;
};

class FalsoControle final : public BaseICoreWebView2Controller {
  public:
    explicit FalsoControle(const Falhas& f) : falhas(f), vista(novo<FalsaVista>(f)) {}

    HRESULT STDMETHODCALLTYPE put_Bounds(RECT area) override {
        if (falhas.em("put_Bounds")) return recusa;
        limites = area;
        chamadas.push_back("limites");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visivel) override {
        if (falhas.em("put_IsVisible")) return recusa;
        chamadas.push_back(visivel ? "visível" : "escondida");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
        chamadas.push_back("movida");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        chamadas.push_back("fechada");
        if (ao_fechar) ao_fechar();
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

    // The last call that showed or hid the view.
    std::string visibilidade() const {
        for (auto c = chamadas.rbegin(); c != chamadas.rend(); ++c)
            if (*c == "visível" || *c == "escondida") return *c;
        return "";
    }

    const Falhas& falhas;
    RECT limites{-1, -1, -1, -1};
    int focos = 0;
    std::vector<std::string> chamadas;
    std::function<void()> ao_fechar;
    ComPtr<FalsaVista> vista;
};

class FalsoAmbiente final : public BaseICoreWebView2Environment {
  public:
    FalsoAmbiente(const Falhas& f, Conclusao q) : quando(q), controle(novo<FalsoControle>(f)) {}

    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* h) override {
        const Falhas& falhas = controle->falhas;
        if (falhas.em("CreateCoreWebView2Controller")) return recusa;
        if (falhas.em("controle concluído"))
            concluir(quando, h, recusa, static_cast<ICoreWebView2Controller*>(nullptr));
        else
            concluir(quando, h, S_OK, static_cast<ICoreWebView2Controller*>(controle.Get()));
        return S_OK;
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

    Conclusao quando;
    ComPtr<FalsoControle> controle;
};

// Hands out a fresh environment at every call, as the loader does; keeps them all.
struct Ambientes {
    Falhas falhas;
    Conclusao quando = Conclusao::ja;
    std::vector<ComPtr<FalsoAmbiente>> criados;

    dorvi::FabricaAmbiente fabrica() {
        return [this]() -> Resultado<ComPtr<ICoreWebView2Environment>> {
            criados.push_back(novo<FalsoAmbiente>(falhas, quando));
            return ComPtr<ICoreWebView2Environment>(criados.back());
        };
    }
};

}  // namespace nuvra::teste
