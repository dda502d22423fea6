// The real NuvraDorvi.exe under Wine with a virtual screen: one instance per session, the hand-over
// of a later launch's command line, the hidden window, the tray icon, and what the first instance
// writes as it starts. Wine has no WebView2 runtime, so the page's place is taken by the test
// build's event recorder (NUVRA_DORVI_TESTE_EVENTOS), and without it the start fails.
#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, whose types they use.
#include <shellapi.h>
#include <shlobj.h>

#include <optional>
#include <string>

#include "base/resultado.h"
#include "comum/configuracao.h"
#include "testes/integracao/windows/apoio_windows.h"

namespace nuvra::teste {
namespace {

using namespace std::chrono_literals;

constexpr wchar_t classe_janela[] = L"com.nuvrasoftware.dorvi.main";
constexpr wchar_t chave_run[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// What the notification area sends the window for the icon's events.
constexpr UINT mensagem_bandeja = WM_APP + 2;

fs::path exe_do_app() {
    wchar_t completo[MAX_PATH + 1] = {};
    GetFullPathNameW(do_host(NUVRA_DORVI_EXE).c_str(), MAX_PATH + 1, completo, nullptr);
    return completo;
}

fs::path pasta_local() {
    PWSTR caminho = nullptr;
    SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &caminho);
    fs::path pasta(caminho);
    CoTaskMemFree(caminho);
    return pasta;
}

std::optional<std::wstring> valor_run() {
    wchar_t valor[2048] = {};
    DWORD tamanho = sizeof valor;
    if (RegGetValueW(HKEY_CURRENT_USER, chave_run, L"Nuvra Dorvi", RRF_RT_REG_SZ, nullptr, valor,
                     &tamanho) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(valor);
}

HWND janela() {
    return FindWindowW(classe_janela, L"Nuvra Dorvi");
}

bool visivel() {
    HWND j = janela();
    return j != nullptr && IsWindowVisible(j);
}

class JanelaWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        std::error_code ec;
        fs::remove(dados / "dorvi.json", ec);
        fs::remove_all(dados / "apps", ec);
        RegDeleteKeyValueW(HKEY_CURRENT_USER, chave_run, L"Nuvra Dorvi");
    }

    // The first instance, up once its window and tray icon exist.
    void iniciar_primeira(const std::vector<std::string>& argumentos) {
        primeira.emplace(linha(argumentos), ambiente);
        ASSERT_TRUE(esperar_ate([] { return janela() != nullptr && bandeja_existe(); }, 30s));
    }
    DWORD lancar_outra(const std::vector<std::string>& argumentos) {
        Processo outra(linha(argumentos), ambiente);
        return static_cast<DWORD>(outra.esperar_por(60s).value_or(STILL_ACTIVE));
    }
    std::vector<std::string> linha(const std::vector<std::string>& argumentos) const {
        std::vector<std::string> argv{utf8(exe)};
        argv.insert(argv.end(), argumentos.begin(), argumentos.end());
        return argv;
    }
    static bool bandeja_existe() {
        NOTIFYICONDATAW dados{};
        dados.cbSize = sizeof dados;
        dados.hWnd = janela();
        dados.uID = 1;
        return dados.hWnd != nullptr && Shell_NotifyIconW(NIM_MODIFY, &dados);
    }
    std::string eventos() const {
        return fs::exists(caixa / "eventos") ? ler_arquivo(caixa / "eventos") : "";
    }

    Caixa caixa;
    fs::path exe = exe_do_app();
    fs::path dados = pasta_local() / "Nuvra";
    // The update check at start goes to a closed port; apps are looked for in the data folder.
    Ambiente ambiente{{"NUVRA_DORVI_SERVIDOR", "https://127.0.0.1:9"},
                      {"NUVRA_APPS_LOCAL", ""},
                      {"NUVRA_DORVI_TESTE_EVENTOS", utf8(caixa / "eventos")}};
    std::optional<Processo> primeira;
};

TEST_F(JanelaWindows, BandejaDeixaAJanelaEscondidaEGravaORegistroEODorviJson) {
    iniciar_primeira({"--bandeja"});
    EXPECT_FALSE(visivel());
    EXPECT_EQ(valor_run(), L"\"" + exe.native() + L"\" --bandeja");
    const nlohmann::json esperado = {{"exe", utf8(exe)}, {"versao", nuvra::config::versao_dorvi}};
    EXPECT_EQ(ler_arquivo(dados / "dorvi.json"), esperado.dump());
    EXPECT_EQ(eventos(), "");
}

TEST_F(JanelaWindows, OutraInstanciaEntregaOsArgumentosETerminaComZero) {
    iniciar_primeira({"--bandeja"});
    fs::remove(dados / "dorvi.json");

    EXPECT_EQ(lancar_outra({"--bandeja"}), 0u);
    EXPECT_EQ(lancar_outra({}), 0u);
    ASSERT_TRUE(esperar_ate(visivel, 10s));
    // A later launch writes nothing of its own and leaves the one window.
    EXPECT_FALSE(fs::exists(dados / "dorvi.json"));
    EXPECT_EQ(FindWindowExW(nullptr, janela(), classe_janela, nullptr), nullptr);
}

TEST_F(JanelaWindows, AbrirUmIdQueFaltaMostraAJanelaEEmitePedido) {
    struct Caso {
        const char* nome;
        bool pela_outra;
    };
    for (const auto& c : {Caso{"na primeira", false}, Caso{"entregue pela outra", true}}) {
        SCOPED_TRACE(c.nome);
        const std::vector<std::string> argumentos = {"--abrir", "nao-instalado", "--bandeja"};
        if (c.pela_outra) {
            iniciar_primeira({"--bandeja"});
            EXPECT_EQ(lancar_outra(argumentos), 0u);
        } else {
            iniciar_primeira(argumentos);
        }
        ASSERT_TRUE(esperar_ate([this] { return !eventos().empty(); }, 10s));
        EXPECT_EQ(eventos(), "pedido {\"id\":\"nao-instalado\",\"tipo\":\"abrir\"}\n");
        EXPECT_TRUE(esperar_ate(visivel, 10s));
        primeira.reset();
        fs::remove(caixa / "eventos");
    }
}

TEST_F(JanelaWindows, AbrirUmProgramaInstaladoIniciaONaPastaDeleSemMostrarAJanela) {
    const auto versao = dados / "apps" / "teste-app" / "1.0.0" / "bin";
    fs::create_directories(versao);
    fs::copy_file(do_host(AJUDANTE_PROGRAMA_EXE), versao / "app.exe");
    gravar_arquivo(dados / "apps" / "teste-app" / "atual.json",
                   R"({"versao":"1.0.0","exe":"bin\\app.exe","anterior":null,"fixada":false})");
    ambiente["NUVRA_TESTE_REGISTRO"] = utf8(caixa / "registro");

    iniciar_primeira({"--bandeja"});
    EXPECT_EQ(lancar_outra({"--abrir", "teste-app"}), 0u);
    ASSERT_TRUE(esperar_ate([this] { return fs::exists(caixa / "registro"); }, 10s));
    ASSERT_TRUE(
        esperar_ate([this] { return ler_arquivo(caixa / "registro").ends_with(".exe\n"); }, 5s));
    EXPECT_EQ(ler_arquivo(caixa / "registro"),
              utf8(versao) + "\n" + utf8(versao / "app.exe") + "\n");
    EXPECT_FALSE(visivel());
    EXPECT_EQ(eventos(), "");
}

TEST_F(JanelaWindows, FecharEscondeEOCliqueNaBandejaMostraCentradaNoTamanhoCerto) {
    iniciar_primeira({});
    ASSERT_TRUE(esperar_ate(visivel, 10s));
    RECT cliente{};
    GetClientRect(janela(), &cliente);
    EXPECT_EQ(cliente.right - cliente.left, 1040);
    EXPECT_EQ(cliente.bottom - cliente.top, 680);
    RECT externo{}, area{};
    GetWindowRect(janela(), &externo);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    EXPECT_LE(std::abs((externo.left + externo.right) - (area.left + area.right)), 1);
    EXPECT_LE(std::abs((externo.top + externo.bottom) - (area.top + area.bottom)), 1);

    SendMessageW(janela(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(visivel());
    EXPECT_FALSE(primeira->esperar_por(0ms)) << "closing the window must not end the app";
    ASSERT_TRUE(bandeja_existe());

    // A press alone shows nothing; the release does.
    SendMessageW(janela(), mensagem_bandeja, 1, WM_LBUTTONDOWN);
    EXPECT_FALSE(visivel());
    SendMessageW(janela(), mensagem_bandeja, 1, WM_LBUTTONUP);
    EXPECT_TRUE(esperar_ate(visivel, 10s));
}

// Drawn at each monitor's own scale, not stretched by the system as a bitmap.
TEST_F(JanelaWindows, AJanelaSegueODpiDeCadaMonitor) {
    iniciar_primeira({"--bandeja"});
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(janela())),
              DPI_AWARENESS_PER_MONITOR_AWARE);
}

// No test hook: the real loader beside the program finds no runtime, and the start ends before
// the setup step. dorvi.json and the autostart value come first in that step, the tray after
// them: neither being written shows that none of it ran.
TEST_F(JanelaWindows, SemORuntimeDaVisaoOInicioFalhaAntesDaPreparacao) {
    ASSERT_TRUE(fs::exists(exe.parent_path() / "WebView2Loader.dll"));
    ambiente.erase("NUVRA_DORVI_TESTE_EVENTOS");
    Processo app(linha({"--bandeja"}), ambiente, {.erros = caixa / "erros"});
    EXPECT_EQ(codigo_de_saida(app), 1);
    EXPECT_EQ(ler_arquivo(caixa / "erros"),
              "erro ao iniciar o Nuvra Dorvi: a visão da página (WebView2) não pôde ser criada: " +
                  nuvra::texto_erro_sistema(ERROR_FILE_NOT_FOUND) + "\r\n");
    EXPECT_FALSE(fs::exists(dados / "dorvi.json"));
    EXPECT_EQ(valor_run(), std::nullopt);
}

}  // namespace
}  // namespace nuvra::teste
