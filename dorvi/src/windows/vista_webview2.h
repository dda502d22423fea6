// The page in WebView2: the environment over a persistent profile in the application's data
// folder, the controller filling the window, the bridge script added before the first
// navigation, the embedded files served under the page's own origin from memory, and nothing
// else reachable: other origins' messages are dropped, navigation away and new windows refused.
// The view follows the window's visibility, survives a crash of its processes and is closed
// before the process ends.
#pragma once

#include <windows.h>

#include <WebView2.h>
#include <wrl/client.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "base/resultado.h"
#include "dorvi/src/aplicativo_shell.h"
#include "dorvi/src/windows/vista_web.h"

namespace nuvra::dorvi {

// How long the shell waits on the runtime.
struct PrazosVista {
    // Each creation the runtime answers later (environment, controller, the bridge script).
    std::chrono::milliseconds criacao{30000};
    // Before the one retry of an environment whose profile a leaving process still holds.
    std::chrono::milliseconds pausa_perfil{1000};
    // For the browser process to leave once the page is closed.
    std::chrono::milliseconds saida_navegador{2000};
};

// The web view's profile (cache, storage): a folder of the application's data folder; none
// when the user has no data folder.
std::optional<std::filesystem::path> pasta_perfil_web();

// The SDK's environment creation over a profile folder: the loader's, or a test's.
using CriadorAmbiente = std::function<HRESULT(
    PCWSTR perfil, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*)>;

// The loader's creation function, from the SDK's loader beside the executable.
[[nodiscard]] Resultado<CriadorAmbiente> carregar_criador_ambiente();

// Creates the environment over `perfil`, running this thread's messages until it answers or
// the deadline passes; tried once more after a pause when the profile is still in use. The
// failure is the system's text for the runtime's code.
[[nodiscard]] Resultado<Microsoft::WRL::ComPtr<ICoreWebView2Environment>> criar_ambiente(
    const CriadorAmbiente& criar, const std::filesystem::path& perfil, const PrazosVista& prazos);

// A fresh environment, at start and again after the browser process was lost.
using FabricaAmbiente =
    std::function<Resultado<Microsoft::WRL::ComPtr<ICoreWebView2Environment>>()>;

// Puts the page's view into `janela`, running this thread's messages until its controller is
// ready, and starts loading the page. Every failure reads "a visão da página (WebView2) não pôde
// ser criada: " and the reason.
[[nodiscard]] Resultado<std::unique_ptr<VistaWeb>> montar_vista(FabricaAmbiente fabrica,
                                                                HWND janela, AplicativoShell& app,
                                                                const PrazosVista& prazos = {});

}  // namespace nuvra::dorvi
