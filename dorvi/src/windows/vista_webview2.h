// The page in WebView2: the environment over a persistent profile in the application's data
// folder, the controller filling the window, the bridge script added before the first
// navigation, the embedded files served under the page's own origin from memory, and nothing
// else reachable: other origins' messages are dropped, navigation away and new windows refused.
#pragma once

#include <windows.h>

#include <WebView2.h>
#include <wrl/client.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "base/resultado.h"
#include "dorvi/src/aplicativo_shell.h"
#include "dorvi/src/windows/vista_web.h"

namespace nuvra::dorvi {

// The page's own origin. Nothing is fetched from it: a resource filter answers every request
// under it from the embedded files.
inline constexpr std::wstring_view origem_webview2 = L"https://dorvi.localhost";

// The web view's profile (cache, storage): a folder of the application's data folder; none
// when the user has no data folder.
std::optional<std::filesystem::path> pasta_perfil_web();

// Loads the SDK's loader from beside the executable and creates the environment over
// `perfil`, running this thread's messages until it answers. Fails with the text the start
// reports, among others when no WebView2 runtime is installed.
[[nodiscard]] Resultado<Microsoft::WRL::ComPtr<ICoreWebView2Environment>> criar_ambiente(
    const std::filesystem::path& perfil);

// Puts the page's view into `janela`, running this thread's messages until its controller is
// ready, and starts loading the page.
[[nodiscard]] Resultado<std::unique_ptr<VistaWeb>> montar_vista(ICoreWebView2Environment* ambiente,
                                                                HWND janela, AplicativoShell& app);

}  // namespace nuvra::dorvi
