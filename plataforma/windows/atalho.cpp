// The Windows form: a shell link in the Start-menu folder, written by PowerShell through
// WScript.Shell, and found again by the counted arguments inside the file.
#include "plataforma/atalho.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <system_error>
#include <vector>

#include "base/windows/texto_largo.h"
#include "plataforma/ambiente.h"
#include "plataforma/windows/linha_comando.h"

namespace nuvra::plataforma {

namespace fs = std::filesystem;

namespace {

// A shell link is a few KiB; anything far larger is not one of ours.
constexpr std::uintmax_t maior_atalho = 1 << 20;

// The script needs text: what is not valid UTF-16 in a path becomes U+FFFD.
std::string texto_com_substituicao(const fs::path& caminho) {
    return utf8_de_utf16_substituindo(caminho.native());
}

// PowerShell where Windows keeps it, never through PATH: a folder on the machine's PATH that
// users may write would otherwise choose what runs as the system.
std::optional<fs::path> achar_powershell() {
#ifdef NUVRA_GANCHOS_TESTE
    // Test builds only: Wine has no PowerShell, the tests bring a stand-in.
    if (auto falso = variavel_ambiente("NUVRA_TESTE_POWERSHELL")) {
        auto caminho = caminho_de_utf8(*falso);
        return caminho ? std::optional<fs::path>(*caminho) : std::nullopt;
    }
#endif
    std::wstring sistema(MAX_PATH, L'\0');
    const UINT n = GetSystemDirectoryW(sistema.data(), static_cast<UINT>(sistema.size()));
    if (n == 0 || n >= sistema.size()) return std::nullopt;
    sistema.resize(n);
    return fs::path(sistema) / L"WindowsPowerShell" / L"v1.0" / L"powershell.exe";
}

std::optional<std::string> ler_pequeno(const fs::path& caminho) {
    HANDLE h = CreateFileW(caminho.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::string> bytes;
    LARGE_INTEGER tamanho{};
    if (GetFileSizeEx(h, &tamanho) && tamanho.QuadPart >= 0 &&
        static_cast<std::uintmax_t>(tamanho.QuadPart) <= maior_atalho) {
        std::string dados(static_cast<std::size_t>(tamanho.QuadPart), '\0');
        DWORD lidos = 0;
        if (ReadFile(h, dados.data(), static_cast<DWORD>(dados.size()), &lidos, nullptr)) {
            dados.resize(lidos);
            bytes = std::move(dados);
        }
    }
    CloseHandle(h);
    return bytes;
}

}  // namespace

void criar_atalho(const fs::path& pasta, const Atalho& atalho) {
    std::error_code ec;
    fs::create_directories(pasta, ec);
    auto nome_arquivo = caminho_de_utf8(nome_arquivo_atalho(atalho.nome) + ".lnk");
    const auto powershell = achar_powershell();
    if (!nome_arquivo || !powershell) return;
    const std::string script = script_atalho(texto_com_substituicao(pasta / *nome_arquivo),
                                             texto_com_substituicao(atalho.alvo), atalho.id,
                                             texto_com_substituicao(atalho.icone), atalho.nome);
    auto linha =
        linha_de_comando(*powershell, {"-NoProfile", "-NonInteractive", "-Command", script});
    if (!linha) return;
    STARTUPINFOW inicio{};
    inicio.cb = sizeof inicio;
    PROCESS_INFORMATION filho{};
    if (!CreateProcessW(powershell->c_str(), linha->data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW, nullptr, nullptr, &inicio, &filho))
        return;
    CloseHandle(filho.hThread);
    WaitForSingleObject(filho.hProcess, INFINITE);
    CloseHandle(filho.hProcess);
}

void remover_atalhos(const fs::path& pasta, std::string_view id) {
    std::error_code ec;
    fs::directory_iterator it(pasta, ec);
    if (ec) return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        if (!tem_extensao(texto_com_substituicao(it->path().filename()), "lnk")) continue;
        std::error_code ec_item;
        if (!it->is_regular_file(ec_item)) continue;
        const auto bytes = ler_pequeno(it->path());
        if (bytes && lnk_tem_argumentos(*bytes, id)) fs::remove(it->path(), ec_item);
    }
}

}  // namespace nuvra::plataforma
