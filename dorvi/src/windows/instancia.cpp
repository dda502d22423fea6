#include "dorvi/src/windows/instancia.h"

#include <shellapi.h>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/windows/texto_largo.h"

namespace nuvra::dorvi {

namespace {

// Both are derived from the application identifier; "Local\" keeps the name to this session.
constexpr wchar_t nome_sessao[] = L"Local\\com.nuvrasoftware.dorvi";
constexpr wchar_t classe_janela[] = L"com.nuvrasoftware.dorvi.instancia";
// Marks our hand-over among whatever else WM_COPYDATA might bring.
constexpr ULONG_PTR marca_chamado = 0x4E44'0001;
constexpr UINT mensagem_tarefa = WM_APP + 1;

struct DadosJanela {
    std::function<void(Chamado)> ao_receber;
};

LRESULT CALLBACK procedimento(HWND janela, UINT mensagem, WPARAM w, LPARAM l) {
    auto* dados = reinterpret_cast<DadosJanela*>(GetWindowLongPtrW(janela, GWLP_USERDATA));
    switch (mensagem) {
        case WM_COPYDATA: {
            const auto* copia = reinterpret_cast<const COPYDATASTRUCT*>(l);
            if (dados == nullptr || copia == nullptr || copia->dwData != marca_chamado)
                return FALSE;
            auto chamado =
                decodificar_chamado({static_cast<const char*>(copia->lpData), copia->cbData});
            if (!chamado) return FALSE;
            // The later launch waits inside SendMessage: let it go before the work starts.
            postar_tarefa(janela, [dados, c = std::move(*chamado)]() mutable {
                dados->ao_receber(std::move(c));
            });
            return TRUE;
        }
        case mensagem_tarefa: {
            std::unique_ptr<std::function<void()>> tarefa(
                reinterpret_cast<std::function<void()>*>(l));
            (*tarefa)();
            return 0;
        }
        case WM_NCDESTROY:
            delete dados;
            SetWindowLongPtrW(janela, GWLP_USERDATA, 0);
            break;
    }
    return DefWindowProcW(janela, mensagem, w, l);
}

}  // namespace

std::string codificar_chamado(const Chamado& chamado) {
    return nlohmann::json{{"argumentos", chamado.argumentos}, {"pasta", chamado.pasta}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<Chamado> decodificar_chamado(std::string_view bytes) {
    const auto valor = nlohmann::json::parse(bytes, nullptr, false);
    if (!valor.is_object() || !valor.contains("argumentos") || !valor.contains("pasta"))
        return std::nullopt;
    const auto& argumentos = valor["argumentos"];
    const auto& pasta = valor["pasta"];
    if (!argumentos.is_array() || !pasta.is_string()) return std::nullopt;
    Chamado chamado{{}, pasta.get<std::string>()};
    for (const auto& a : argumentos) {
        if (!a.is_string()) return std::nullopt;
        chamado.argumentos.push_back(a.get<std::string>());
    }
    return chamado;
}

Chamado chamado_deste_processo() {
    Chamado chamado;
    int n = 0;
    // Invalid UTF-16 becomes U+FFFD: an odd argument must not stop the start.
    if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &n)) {
        for (int i = 0; i < n; ++i)
            chamado.argumentos.push_back(utf8_de_utf16_substituindo(argv[i]));
        LocalFree(argv);
    }
    const DWORD tamanho = GetCurrentDirectoryW(0, nullptr);
    std::wstring pasta(tamanho, L'\0');
    const DWORD escrito = tamanho > 0 ? GetCurrentDirectoryW(tamanho, pasta.data()) : 0;
    pasta.resize(escrito < tamanho ? escrito : 0);
    chamado.pasta = utf8_de_utf16_substituindo(pasta);
    return chamado;
}

Resultado<std::optional<Instancia>> Instancia::reivindicar(
    std::function<void(Chamado)> ao_receber) {
    HANDLE nome = CreateMutexW(nullptr, FALSE, nome_sessao);
    if (nome == nullptr) return falha(texto_erro_sistema(static_cast<int>(GetLastError())));
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(nome);
        return std::optional<Instancia>();
    }
    WNDCLASSEXW classe{};
    classe.cbSize = sizeof classe;
    classe.lpfnWndProc = procedimento;
    classe.hInstance = GetModuleHandleW(nullptr);
    classe.lpszClassName = classe_janela;
    if (RegisterClassExW(&classe) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        const auto erro = static_cast<int>(GetLastError());
        CloseHandle(nome);
        return falha(texto_erro_sistema(erro));
    }
    HWND janela = CreateWindowExW(0, classe_janela, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  classe.hInstance, nullptr);
    if (janela == nullptr) {
        const auto erro = static_cast<int>(GetLastError());
        CloseHandle(nome);
        return falha(texto_erro_sistema(erro));
    }
    SetWindowLongPtrW(janela, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(new DadosJanela{std::move(ao_receber)}));
    return std::optional<Instancia>(Instancia(nome, janela));
}

Instancia::Instancia(Instancia&& outra) noexcept
    : nome_(std::exchange(outra.nome_, nullptr)), janela_(std::exchange(outra.janela_, nullptr)) {}

Instancia::~Instancia() {
    if (janela_ != nullptr) DestroyWindow(janela_);
    if (nome_ != nullptr) CloseHandle(nome_);
}

bool entregar_a_primeira(const Chamado& chamado) {
    using namespace std::chrono_literals;
    // The first instance may hold the name and not yet have its window.
    HWND janela = nullptr;
    const auto limite = std::chrono::steady_clock::now() + 1s;
    while ((janela = FindWindowExW(HWND_MESSAGE, nullptr, classe_janela, nullptr)) == nullptr &&
           std::chrono::steady_clock::now() < limite)
        std::this_thread::sleep_for(20ms);
    if (janela == nullptr) return false;
    DWORD processo = 0;
    GetWindowThreadProcessId(janela, &processo);
    if (processo != 0) AllowSetForegroundWindow(processo);
    const std::string bytes = codificar_chamado(chamado);
    COPYDATASTRUCT copia{marca_chamado, static_cast<DWORD>(bytes.size()),
                         const_cast<char*>(bytes.data())};
    DWORD_PTR resposta = 0;
    return SendMessageTimeoutW(janela, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copia),
                               SMTO_ABORTIFHUNG, 5000, &resposta) != 0 &&
           resposta == TRUE;
}

bool postar_tarefa(HWND janela, std::function<void()> tarefa) {
    auto* copia = new std::function<void()>(std::move(tarefa));
    if (PostMessageW(janela, mensagem_tarefa, 0, reinterpret_cast<LPARAM>(copia))) return true;
    delete copia;
    return false;
}

}  // namespace nuvra::dorvi
