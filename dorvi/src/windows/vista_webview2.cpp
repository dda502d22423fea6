#include "dorvi/src/windows/vista_webview2.h"

#include <shlwapi.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/windows/texto_largo.h"
#include "dorvi/src/ativos.h"
#include "dorvi/src/dados.h"
#include "dorvi/src/ponte.h"
#include "dorvi/src/windows/espera_webview2.h"
#include "plataforma/processo.h"

namespace nuvra::dorvi {

namespace {

using Microsoft::WRL::ComPtr;

const std::string prefixo_falha = "a visão da página (WebView2) não pôde ser criada: ";

// Takes a text the SDK allocated, freeing it.
std::wstring tomar(LPWSTR texto) {
    std::wstring copia = texto != nullptr ? texto : L"";
    CoTaskMemFree(texto);
    return copia;
}

bool da_nossa_origem(std::wstring_view uri) {
    const auto texto = utf8_de_utf16(uri);
    return texto && dorvi::da_nossa_origem(MeioPonte::webview2, *texto);
}

// The path of an address of our origin, without its query and fragment.
std::string caminho_de(std::wstring_view uri) {
    uri.remove_prefix(origem_pagina(MeioPonte::webview2).size());
    uri = uri.substr(0, uri.find_first_of(L"?#"));
    return utf8_de_utf16(uri).value_or("");
}

std::wstring largo(std::string_view texto) {
    return utf16_de_utf8(texto).value_or(L"");
}

// Answers one request of our origin from the embedded files. A response the view refuses is
// logged: the page would miss a file with no trace.
HRESULT servir(ICoreWebView2Environment* ambiente,
               ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> pedido;
    if (FAILED(args->get_Request(&pedido))) return S_OK;
    LPWSTR uri = nullptr;
    if (FAILED(pedido->get_Uri(&uri))) return S_OK;
    const std::wstring endereco = tomar(uri);
    if (!da_nossa_origem(endereco)) return S_OK;

    const std::string caminho = caminho_de(endereco);
    const RespostaAtivo resposta = servir_ativo(ativos_da_pagina(), caminho);
    ComPtr<IStream> corpo;
    corpo.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(resposta.corpo.data()),
                                   static_cast<UINT>(resposta.corpo.size())));
    std::string cabecalhos;
    for (const auto& [nome, valor] : cabecalhos_resposta(resposta))
        cabecalhos += nome + ": " + valor + "\r\n";
    ComPtr<ICoreWebView2WebResourceResponse> saida;
    HRESULT r = ambiente->CreateWebResourceResponse(
        corpo.Get(), resposta.status, resposta.status == 200 ? L"OK" : L"Internal Server Error",
        largo(cabecalhos).c_str(), &saida);
    if (SUCCEEDED(r)) r = args->put_Response(saida.Get());
    if (FAILED(r))
        escrever_log("a página (WebView2) não recebeu " + caminho + ": " + texto_hresult(r));
    return S_OK;
}

// Whether an environment's creation failed because a browser process started for another host
// still holds the profile folder: the runtime then answers ERROR_INVALID_STATE. The SDK's header
// names no code for it.
bool perfil_em_uso(HRESULT codigo) {
    return codigo == HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
}

// The event registrations of one view, each with its own token.
struct Registros {
    EventRegistrationToken mensagem{}, pedido{}, navegacao{}, nova_janela{}, falha{};
};

// One environment with its controller and view.
struct Pagina {
    ComPtr<ICoreWebView2Environment> ambiente;
    ComPtr<ICoreWebView2Controller> controle;
    ComPtr<ICoreWebView2> vista;
    Registros registros;
};

class VistaWebView2 final : public VistaWeb {
  public:
    VistaWebView2(FabricaAmbiente fabrica, HWND janela, AplicativoShell& app, PrazosVista prazos)
        : fabrica_(std::move(fabrica)), janela_(janela), app_(app), prazos_(prazos) {}

    // Builds a new environment, controller and view and puts them in place of the current
    // ones; the current ones stay when it fails.
    Resultado<void> montar() {
        auto nova = montar_pagina();
        if (!nova) return falha(prefixo_falha + nova.error());
        pagina_ = std::move(*nova);
        return {};
    }

    void entregar(const std::string& mensagem) override {
        if (const HRESULT r = pagina_.vista->PostWebMessageAsJson(largo(mensagem).c_str());
            FAILED(r))
            escrever_log("a página (WebView2) não recebeu uma mensagem: " + texto_hresult(r));
    }
    void ajustar(const RECT& area) override { pagina_.controle->put_Bounds(area); }
    void focar() override {
        pagina_.controle->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    }
    void exibir(bool visivel) override {
        if (visivel) {
            // A view lost while the window was hidden is built again when the user comes back.
            if (perdida_) {
                app_.no_principal([this] { recriar(); });
                return;
            }
            RECT area{};
            GetClientRect(janela_, &area);
            pagina_.controle->put_Bounds(area);
        }
        pagina_.controle->put_IsVisible(visivel ? TRUE : FALSE);
    }
    void mover() override { pagina_.controle->NotifyParentWindowPositionChanged(); }

    void fechar() override {
        UINT32 pid = 0;
        HANDLE navegador = nullptr;
        if (SUCCEEDED(pagina_.vista->get_BrowserProcessId(&pid)) && pid != 0)
            navegador = OpenProcess(SYNCHRONIZE, FALSE, pid);
        soltar(pagina_);
        if (navegador == nullptr) return;
        (void)correr_mensagens([] { return false; }, prazos_.saida_navegador, navegador);
        CloseHandle(navegador);
    }

  private:
    Resultado<Pagina> montar_pagina();
    Resultado<void> registrar(Pagina& pagina);
    void ao_falhar_processo(COREWEBVIEW2_PROCESS_FAILED_KIND tipo);
    void recriar();

    // Unregisters what `pagina` registered and closes its controller.
    static void soltar(Pagina& pagina) {
        if (pagina.vista) {
            const Registros& r = pagina.registros;
            pagina.vista->remove_WebMessageReceived(r.mensagem);
            pagina.vista->remove_WebResourceRequested(r.pedido);
            pagina.vista->remove_NavigationStarting(r.navegacao);
            pagina.vista->remove_NewWindowRequested(r.nova_janela);
            pagina.vista->remove_ProcessFailed(r.falha);
        }
        if (pagina.controle) pagina.controle->Close();
    }

    FabricaAmbiente fabrica_;
    HWND janela_;
    AplicativoShell& app_;
    PrazosVista prazos_;
    Pagina pagina_;
    // The browser process was lost and the view could not be built again.
    bool perdida_ = false;
    bool recriando_ = false;
};

Resultado<Pagina> VistaWebView2::montar_pagina() {
    Pagina pagina;
    auto ambiente = fabrica_();
    if (!ambiente) return falha(std::move(ambiente.error()));
    pagina.ambiente = *ambiente;

    auto espera = std::make_shared<Espera<ComPtr<ICoreWebView2Controller>>>();
    auto ao_criar = manipulador<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                HRESULT, ICoreWebView2Controller*>(
        [espera](HRESULT codigo, ICoreWebView2Controller* criado) {
            espera->concluir(codigo, ComPtr<ICoreWebView2Controller>(criado));
            return S_OK;
        });
    if (const HRESULT r = pagina.ambiente->CreateCoreWebView2Controller(janela_, ao_criar.Get());
        FAILED(r))
        return falha(texto_hresult(r));
    auto criado = espera->aguardar(prazos_.criacao);
    if (!criado) return falha(texto_hresult(criado.error()));
    if (!*criado) return falha(texto_hresult(E_POINTER));
    pagina.controle = *criado;

    auto registrado = registrar(pagina);
    if (!registrado) {
        soltar(pagina);
        return falha(std::move(registrado.error()));
    }
    return pagina;
}

// The view's settings stay as they come: its own alert and confirmation boxes and its keyboard
// accelerators on, scripts and web messages allowed.
Resultado<void> VistaWebView2::registrar(Pagina& pagina) {
    const auto verificar = [](HRESULT r) -> Resultado<void> {
        if (FAILED(r)) return falha(texto_hresult(r));
        return {};
    };
    if (const HRESULT r = pagina.controle->get_CoreWebView2(&pagina.vista); FAILED(r))
        return falha(texto_hresult(r));
    if (!pagina.vista) return falha(texto_hresult(E_POINTER));

    // Hidden until the window is shown, as the control asks of its hosts; a window already on
    // screen (a later launch asked for it meanwhile, or the view is being built again) shows it.
    RECT area{};
    GetClientRect(janela_, &area);
    const bool visivel = IsWindowVisible(janela_) && !IsIconic(janela_);
    if (auto r = verificar(pagina.controle->put_Bounds(area)); !r) return r;
    if (auto r = verificar(pagina.controle->put_IsVisible(visivel ? TRUE : FALSE)); !r) return r;

    // Before the first navigation, so that the page's own scripts find `ponte`; its completion
    // is waited for, since a page without its bridge is no page.
    auto script = std::make_shared<Espera<std::wstring>>();
    if (auto r = verificar(pagina.vista->AddScriptToExecuteOnDocumentCreated(
            largo(script_ponte(MeioPonte::webview2)).c_str(),
            manipulador<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                        IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                        HRESULT, LPCWSTR>([script](HRESULT codigo, LPCWSTR id) {
                script->concluir(codigo, id != nullptr ? id : L"");
                return S_OK;
            }).Get()));
        !r)
        return r;
    if (auto id = script->aguardar(prazos_.criacao); !id) return falha(texto_hresult(id.error()));

    if (auto r = verificar(pagina.vista->add_WebMessageReceived(
            manipulador<ICoreWebView2WebMessageReceivedEventHandler,
                        IID_ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                        ICoreWebView2WebMessageReceivedEventArgs*>(
                [&app = app_](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                    LPWSTR origem = nullptr;
                    if (FAILED(args->get_Source(&origem)) || !da_nossa_origem(tomar(origem)))
                        return S_OK;
                    LPWSTR json = nullptr;
                    if (FAILED(args->get_WebMessageAsJson(&json))) return S_OK;
                    if (auto texto = utf8_de_utf16(tomar(json))) app.receber_da_pagina(*texto);
                    return S_OK;
                })
                .Get(),
            &pagina.registros.mensagem));
        !r)
        return r;

    const std::wstring filtro = largo(std::string(origem_pagina(MeioPonte::webview2)) + "/*");
    if (auto r = verificar(pagina.vista->AddWebResourceRequestedFilter(
            filtro.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL));
        !r)
        return r;
    // The environment lives as long as the view that uses it.
    if (auto r = verificar(pagina.vista->add_WebResourceRequested(
            manipulador<ICoreWebView2WebResourceRequestedEventHandler,
                        IID_ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                        ICoreWebView2WebResourceRequestedEventArgs*>(
                [ambiente = pagina.ambiente](ICoreWebView2*,
                                             ICoreWebView2WebResourceRequestedEventArgs* args) {
                    return servir(ambiente.Get(), args);
                })
                .Get(),
            &pagina.registros.pedido));
        !r)
        return r;

    if (auto r = verificar(pagina.vista->add_NavigationStarting(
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
            &pagina.registros.navegacao));
        !r)
        return r;
    // Handled without a window of ours: nothing opens.
    if (auto r = verificar(pagina.vista->add_NewWindowRequested(
            manipulador<ICoreWebView2NewWindowRequestedEventHandler,
                        IID_ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                        ICoreWebView2NewWindowRequestedEventArgs*>(
                [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                    args->put_Handled(TRUE);
                    return S_OK;
                })
                .Get(),
            &pagina.registros.nova_janela));
        !r)
        return r;
    if (auto r = verificar(pagina.vista->add_ProcessFailed(
            manipulador<ICoreWebView2ProcessFailedEventHandler,
                        IID_ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
                        ICoreWebView2ProcessFailedEventArgs*>(
                [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                    COREWEBVIEW2_PROCESS_FAILED_KIND tipo{};
                    if (SUCCEEDED(args->get_ProcessFailedKind(&tipo))) ao_falhar_processo(tipo);
                    return S_OK;
                })
                .Get(),
            &pagina.registros.falha));
        !r)
        return r;

    return verificar(pagina.vista->Navigate(
        largo(std::string(origem_pagina(MeioPonte::webview2)) + "/").c_str()));
}

// A renderer that ended or hangs gets the page again; a lost browser process takes the whole
// view with it, so it is built anew once the event has returned. Other processes come back by
// themselves.
void VistaWebView2::ao_falhar_processo(COREWEBVIEW2_PROCESS_FAILED_KIND tipo) {
    if (tipo == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED ||
        tipo == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) {
        const std::string causa = tipo == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED
                                      ? "o processo da página terminou"
                                      : "o processo da página não responde";
        if (const HRESULT r = pagina_.vista->Reload(); FAILED(r))
            escrever_log("a página (WebView2) não pôde ser recarregada (" + causa +
                         "): " + texto_hresult(r));
        else
            escrever_log("a página (WebView2) foi recarregada: " + causa);
        return;
    }
    if (tipo == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED)
        app_.no_principal([this] { recriar(); });
}

void VistaWebView2::recriar() {
    if (recriando_) return;
    recriando_ = true;
    soltar(pagina_);
    auto nova = montar_pagina();
    recriando_ = false;
    perdida_ = !nova;
    if (!nova) {
        escrever_log("a visão da página (WebView2) não pôde ser recriada: " + nova.error());
        return;
    }
    pagina_ = std::move(*nova);
    escrever_log("a visão da página (WebView2) foi recriada: o navegador dela terminou");
}

}  // namespace

std::optional<std::filesystem::path> pasta_perfil_web() {
    const auto dados = pasta_dados();
    if (!dados) return std::nullopt;
    return *dados / "WebView2";
}

Resultado<CriadorAmbiente> carregar_criador_ambiente() {
    // By its full path: the program's folder is not among those a library is looked for in.
    const auto carregador = plataforma::caminho_executavel().parent_path() / "WebView2Loader.dll";
    HMODULE modulo =
        LoadLibraryExW(carregador.c_str(), nullptr,
                       LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (modulo == nullptr) return falha(texto_erro_sistema(static_cast<int>(GetLastError())));
    auto criar = reinterpret_cast<decltype(&CreateCoreWebView2EnvironmentWithOptions)>(
        reinterpret_cast<void*>(
            GetProcAddress(modulo, "CreateCoreWebView2EnvironmentWithOptions")));
    if (criar == nullptr) return falha(texto_erro_sistema(static_cast<int>(GetLastError())));
    return CriadorAmbiente(
        [criar](PCWSTR perfil,
                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* ao_criar) {
            return criar(nullptr, perfil, nullptr, ao_criar);
        });
}

Resultado<ComPtr<ICoreWebView2Environment>> criar_ambiente(const CriadorAmbiente& criar,
                                                           const std::filesystem::path& perfil,
                                                           const PrazosVista& prazos) {
    const auto tentar = [&]() -> std::expected<ComPtr<ICoreWebView2Environment>, HRESULT> {
        auto espera = std::make_shared<Espera<ComPtr<ICoreWebView2Environment>>>();
        auto ao_criar = manipulador<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                    IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                    HRESULT, ICoreWebView2Environment*>(
            [espera](HRESULT codigo, ICoreWebView2Environment* criado) {
                espera->concluir(codigo, ComPtr<ICoreWebView2Environment>(criado));
                return S_OK;
            });
        if (const HRESULT r = criar(perfil.c_str(), ao_criar.Get()); FAILED(r))
            return std::unexpected(r);
        auto criado = espera->aguardar(prazos.criacao);
        if (criado && !*criado) return std::unexpected(E_POINTER);
        return criado;
    };
    auto ambiente = tentar();
    // A process of ours that is ending (the one a self-update replaces) may hold the profile a
    // moment longer.
    if (!ambiente && perfil_em_uso(ambiente.error())) {
        (void)correr_mensagens([] { return false; }, prazos.pausa_perfil);
        ambiente = tentar();
    }
    if (!ambiente) return falha(texto_hresult(ambiente.error()));
    return *ambiente;
}

Resultado<std::unique_ptr<VistaWeb>> montar_vista(FabricaAmbiente fabrica, HWND janela,
                                                  AplicativoShell& app, const PrazosVista& prazos) {
    auto vista = std::make_unique<VistaWebView2>(std::move(fabrica), janela, app, prazos);
    if (auto montada = vista->montar(); !montada) return falha(std::move(montada.error()));
    return std::unique_ptr<VistaWeb>(std::move(vista));
}

Resultado<std::unique_ptr<VistaWeb>> criar_vista_webview2(HWND janela, AplicativoShell& app) {
    // The web view's default place would be beside the program, where it cannot write.
    const auto perfil = pasta_perfil_web();
    if (!perfil) return falha(prefixo_falha + "o usuário não tem pasta de dados");
    auto criar = carregar_criador_ambiente();
    if (!criar) return falha(prefixo_falha + criar.error());
    // The web view's callbacks come on this thread's message loop, which must be a
    // single-threaded apartment; it stays one until the process ends.
    if (const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); FAILED(com))
        return falha(prefixo_falha + texto_hresult(com));
    const PrazosVista prazos;
    return montar_vista([criar = std::move(*criar), perfil = *perfil,
                         prazos] { return criar_ambiente(criar, perfil, prazos); },
                        janela, app, prazos);
}

}  // namespace nuvra::dorvi
