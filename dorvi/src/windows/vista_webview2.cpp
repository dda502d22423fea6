#include "dorvi/src/windows/vista_webview2.h"

#include <shlwapi.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/windows/texto_largo.h"
#include "dorvi/src/ativos.h"
#include "dorvi/src/dados.h"
#include "dorvi/src/ponte.h"
#include "plataforma/processo.h"

namespace nuvra::dorvi {

namespace {

using Microsoft::WRL::ComPtr;

const std::string prefixo_falha = "a visão da página (WebView2) não pôde ser criada: ";

// A COM handler of one of the SDK's callback interfaces, over a function.
template <typename Interface, const IID& iid, typename... Argumentos>
class Manipulador final : public Interface {
  public:
    explicit Manipulador(std::function<HRESULT(Argumentos...)> funcao)
        : funcao_(std::move(funcao)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID pedido, void** objeto) override {
        if (objeto == nullptr) return E_POINTER;
        if (IsEqualIID(pedido, IID_IUnknown) || IsEqualIID(pedido, iid)) {
            *objeto = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *objeto = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++referencias_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG restantes = --referencias_;
        if (restantes == 0) delete this;
        return restantes;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Argumentos... argumentos) override {
        return funcao_(argumentos...);
    }

  private:
    std::function<HRESULT(Argumentos...)> funcao_;
    std::atomic<ULONG> referencias_{1};
};

template <typename Interface, const IID& iid, typename... Argumentos, typename Funcao>
ComPtr<Interface> manipulador(Funcao funcao) {
    ComPtr<Interface> ponteiro;
    ponteiro.Attach(new Manipulador<Interface, iid, Argumentos...>(std::move(funcao)));
    return ponteiro;
}

std::string texto_hresult(HRESULT codigo) {
    // Errors of the system itself read as every other system error does.
    if (HRESULT_FACILITY(codigo) == FACILITY_WIN32)
        return texto_erro_sistema(static_cast<int>(HRESULT_CODE(codigo)));
    return texto_erro_sistema(static_cast<int>(codigo));
}

// One asynchronous creation of the SDK: the handler fills it in, and `aguardar` runs this
// thread's messages until it has.
template <typename Interface>
class Espera {
  public:
    void concluir(HRESULT codigo, Interface* criado) {
        codigo_ = codigo;
        criado_ = criado;
        pronto_ = true;
    }
    Resultado<ComPtr<Interface>> aguardar() {
        MSG mensagem;
        while (!pronto_) {
            if (GetMessageW(&mensagem, nullptr, 0, 0) <= 0)
                return falha("o programa foi encerrado");
            TranslateMessage(&mensagem);
            DispatchMessageW(&mensagem);
        }
        if (FAILED(codigo_)) return falha(texto_hresult(codigo_));
        if (!criado_) return falha(texto_hresult(E_POINTER));
        return criado_;
    }

  private:
    bool pronto_ = false;
    HRESULT codigo_ = E_FAIL;
    ComPtr<Interface> criado_;
};

// Takes a text the SDK allocated, freeing it.
std::wstring tomar(LPWSTR texto) {
    std::wstring copia = texto != nullptr ? texto : L"";
    CoTaskMemFree(texto);
    return copia;
}

bool da_nossa_origem(std::wstring_view uri) {
    return uri.starts_with(std::wstring(origem_webview2) + L"/");
}

// The path of an address of our origin, without its query and fragment.
std::string caminho_de(std::wstring_view uri) {
    uri.remove_prefix(origem_webview2.size());
    uri = uri.substr(0, uri.find_first_of(L"?#"));
    return utf8_de_utf16(uri).value_or("");
}

std::wstring largo(std::string_view texto) {
    return utf16_de_utf8(texto).value_or(L"");
}

// Answers one request of our origin from the embedded files.
HRESULT servir(ICoreWebView2Environment* ambiente,
               ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> pedido;
    if (FAILED(args->get_Request(&pedido))) return S_OK;
    LPWSTR uri = nullptr;
    if (FAILED(pedido->get_Uri(&uri))) return S_OK;
    const std::wstring endereco = tomar(uri);
    if (!da_nossa_origem(endereco)) return S_OK;

    const RespostaAtivo resposta = servir_ativo(ativos_da_pagina(), caminho_de(endereco));
    ComPtr<IStream> corpo;
    corpo.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(resposta.corpo.data()),
                                   static_cast<UINT>(resposta.corpo.size())));
    std::string cabecalhos;
    for (const auto& [nome, valor] : cabecalhos_resposta(resposta))
        cabecalhos += nome + ": " + valor + "\r\n";
    ComPtr<ICoreWebView2WebResourceResponse> saida;
    if (SUCCEEDED(ambiente->CreateWebResourceResponse(
            corpo.Get(), resposta.status, resposta.status == 200 ? L"OK" : L"Internal Server Error",
            largo(cabecalhos).c_str(), &saida)))
        args->put_Response(saida.Get());
    return S_OK;
}

class VistaWebView2 final : public VistaWeb {
  public:
    VistaWebView2(ComPtr<ICoreWebView2Controller> controle, ComPtr<ICoreWebView2> vista)
        : controle_(std::move(controle)), vista_(std::move(vista)) {}

    void entregar(const std::string& mensagem) override {
        vista_->PostWebMessageAsJson(largo(mensagem).c_str());
    }
    void ajustar(const RECT& area) override { controle_->put_Bounds(area); }
    void focar() override { controle_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC); }

  private:
    ComPtr<ICoreWebView2Controller> controle_;
    ComPtr<ICoreWebView2> vista_;
};

}  // namespace

std::optional<std::filesystem::path> pasta_perfil_web() {
    const auto dados = pasta_dados();
    if (!dados) return std::nullopt;
    return *dados / "WebView2";
}

Resultado<ComPtr<ICoreWebView2Environment>> criar_ambiente(const std::filesystem::path& perfil) {
    // By its full path: the program's folder is not among those a library is looked for in.
    const auto carregador = plataforma::caminho_executavel().parent_path() / "WebView2Loader.dll";
    HMODULE modulo =
        LoadLibraryExW(carregador.c_str(), nullptr,
                       LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (modulo == nullptr)
        return falha(prefixo_falha + texto_erro_sistema(static_cast<int>(GetLastError())));
    auto criar = reinterpret_cast<decltype(&CreateCoreWebView2EnvironmentWithOptions)>(
        reinterpret_cast<void*>(
            GetProcAddress(modulo, "CreateCoreWebView2EnvironmentWithOptions")));
    if (criar == nullptr)
        return falha(prefixo_falha + texto_erro_sistema(static_cast<int>(GetLastError())));

    // The web view's callbacks come on this thread's message loop, which must be a
    // single-threaded apartment; it stays one until the process ends.
    if (const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); FAILED(com))
        return falha(prefixo_falha + texto_hresult(com));
    // Shared with the handler, which the loader may keep past a failed wait.
    auto espera = std::make_shared<Espera<ICoreWebView2Environment>>();
    auto ao_criar = manipulador<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                HRESULT, ICoreWebView2Environment*>(
        [espera](HRESULT codigo, ICoreWebView2Environment* criado) {
            espera->concluir(codigo, criado);
            return S_OK;
        });
    const HRESULT chamada = criar(nullptr, perfil.c_str(), nullptr, ao_criar.Get());
    if (FAILED(chamada)) return falha(prefixo_falha + texto_hresult(chamada));
    auto ambiente = espera->aguardar();
    if (!ambiente) return falha(prefixo_falha + ambiente.error());
    return *ambiente;
}

Resultado<std::unique_ptr<VistaWeb>> montar_vista(ICoreWebView2Environment* ambiente, HWND janela,
                                                  AplicativoShell& app) {
    auto espera = std::make_shared<Espera<ICoreWebView2Controller>>();
    auto ao_criar = manipulador<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                HRESULT, ICoreWebView2Controller*>(
        [espera](HRESULT codigo, ICoreWebView2Controller* criado) {
            espera->concluir(codigo, criado);
            return S_OK;
        });
    const HRESULT chamada = ambiente->CreateCoreWebView2Controller(janela, ao_criar.Get());
    if (FAILED(chamada)) return falha(prefixo_falha + texto_hresult(chamada));
    auto criado = espera->aguardar();
    if (!criado) return falha(prefixo_falha + criado.error());
    ComPtr<ICoreWebView2Controller> controle = *criado;
    ComPtr<ICoreWebView2> vista;
    if (const HRESULT r = controle->get_CoreWebView2(&vista); FAILED(r) || !vista)
        return falha(prefixo_falha + texto_hresult(r));

    RECT area{};
    GetClientRect(janela, &area);
    controle->put_Bounds(area);

    // The view's settings stay as they come: its own alert and confirmation boxes and its
    // keyboard accelerators on, scripts and web messages allowed.

    // Before the first navigation, so that the page's own scripts find `ponte`.
    vista->AddScriptToExecuteOnDocumentCreated(
        largo(script_ponte(MeioPonte::webview2)).c_str(),
        manipulador<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                    IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT,
                    LPCWSTR>([](HRESULT, LPCWSTR) {
            return S_OK;
        }).Get());

    EventRegistrationToken ficha{};
    vista->add_WebMessageReceived(
        manipulador<ICoreWebView2WebMessageReceivedEventHandler,
                    IID_ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                    ICoreWebView2WebMessageReceivedEventArgs*>(
            [&app](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                LPWSTR origem = nullptr;
                if (FAILED(args->get_Source(&origem)) || !da_nossa_origem(tomar(origem)))
                    return S_OK;
                LPWSTR json = nullptr;
                if (FAILED(args->get_WebMessageAsJson(&json))) return S_OK;
                if (auto texto = utf8_de_utf16(tomar(json))) app.receber_da_pagina(*texto);
                return S_OK;
            })
            .Get(),
        &ficha);

    const std::wstring filtro = std::wstring(origem_webview2) + L"/*";
    vista->AddWebResourceRequestedFilter(filtro.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    // The environment lives as long as the view that uses it.
    ComPtr<ICoreWebView2Environment> ambiente_mantido(ambiente);
    vista->add_WebResourceRequested(
        manipulador<ICoreWebView2WebResourceRequestedEventHandler,
                    IID_ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                    ICoreWebView2WebResourceRequestedEventArgs*>(
            [ambiente_mantido](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                return servir(ambiente_mantido.Get(), args);
            })
            .Get(),
        &ficha);

    vista->add_NavigationStarting(
        manipulador<ICoreWebView2NavigationStartingEventHandler,
                    IID_ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                    ICoreWebView2NavigationStartingEventArgs*>(
            [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                LPWSTR uri = nullptr;
                if (FAILED(args->get_Uri(&uri)) || !da_nossa_origem(tomar(uri)))
                    args->put_Cancel(TRUE);
                return S_OK;
            })
            .Get(),
        &ficha);
    // Handled without a window of ours: nothing opens.
    vista->add_NewWindowRequested(
        manipulador<ICoreWebView2NewWindowRequestedEventHandler,
                    IID_ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                    ICoreWebView2NewWindowRequestedEventArgs*>(
            [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                args->put_Handled(TRUE);
                return S_OK;
            })
            .Get(),
        &ficha);

    vista->Navigate((std::wstring(origem_webview2) + L"/").c_str());
    return std::unique_ptr<VistaWeb>(std::make_unique<VistaWebView2>(controle, vista));
}

Resultado<std::unique_ptr<VistaWeb>> criar_vista_webview2(HWND janela, AplicativoShell& app) {
    // The web view's default place would be beside the program, where it cannot write.
    const auto perfil = pasta_perfil_web();
    if (!perfil) return falha(prefixo_falha + "o usuário não tem pasta de dados");
    auto ambiente = criar_ambiente(*perfil);
    if (!ambiente) return falha(std::move(ambiente.error()));
    return montar_vista(ambiente->Get(), janela, app);
}

}  // namespace nuvra::dorvi
