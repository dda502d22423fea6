// Stands in for PowerShell, which Wine lacks: takes the service's one-line shortcut script,
// appends it to the file NUVRA_TESTE_SCRIPTS names (one UTF-8 line per call), and does what the
// script asks through the shell's own link object, so the shortcut on disk is a real one.
#include <windows.h>

#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool aspa(wchar_t c) {
    return c == L'\'' || (c >= 0x2018 && c <= 0x201B);
}

// The parts of the script between single quotes, read as PowerShell reads them (a quote
// written twice stands for one), provided the text between them is exactly `literais`.
std::optional<std::vector<std::wstring>> textos_entre_aspas(
    std::wstring_view script, const std::vector<std::wstring_view>& literais) {
    std::vector<std::wstring> textos;
    std::size_t i = 0;
    for (std::size_t k = 0; k < literais.size(); ++k) {
        if (script.substr(i, literais[k].size()) != literais[k]) return std::nullopt;
        i += literais[k].size();
        if (k + 1 == literais.size()) break;
        std::wstring texto;
        for (;; ++i) {
            if (i >= script.size()) return std::nullopt;
            if (aspa(script[i])) {
                if (i + 1 < script.size() && aspa(script[i + 1])) {
                    texto.push_back(script[i]);
                    ++i;
                    continue;
                }
                break;
            }
            texto.push_back(script[i]);
        }
        textos.push_back(std::move(texto));
    }
    if (i != script.size()) return std::nullopt;
    return textos;
}

void registrar(std::wstring_view script) {
    wchar_t caminho[32768];
    if (GetEnvironmentVariableW(L"NUVRA_TESTE_SCRIPTS", caminho, 32768) == 0) return;
    const int n = WideCharToMultiByte(CP_UTF8, 0, script.data(), static_cast<int>(script.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string linha(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, script.data(), static_cast<int>(script.size()), linha.data(), n,
                        nullptr, nullptr);
    linha.push_back('\n');
    HANDLE h = CreateFileW(caminho, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD escritos = 0;
    WriteFile(h, linha.data(), static_cast<DWORD>(linha.size()), &escritos, nullptr);
    CloseHandle(h);
}

// Wine's shell link writer counts the closing NUL of each counted string, which the format
// (and Windows) does not: the file is put right so the service's scan sees what Windows writes.
void corrigir_contagens(const std::wstring& caminho) {
    std::ifstream entrada(std::filesystem::path(caminho), std::ios::binary);
    std::string b{std::istreambuf_iterator<char>(entrada), {}};
    entrada.close();
    const auto u16 = [&](std::size_t i) {
        return static_cast<std::size_t>(static_cast<unsigned char>(b[i]) |
                                        static_cast<unsigned char>(b[i + 1]) << 8);
    };
    if (b.size() < 0x4C) return;
    const auto flags = static_cast<unsigned char>(b[0x14]);
    std::size_t i = 0x4C;
    if (flags & 0x01) i += 2 + u16(i);  // the item id list
    if (flags & 0x02)                   // the link info, sized by its first four bytes
        i += u16(i) | u16(i + 2) << 16;
    // Name, relative path, working folder, arguments, icon: the strings present, in this order.
    for (int bit = 2; bit <= 6; ++bit) {
        if (!(flags & (1 << bit))) continue;
        if (i + 2 > b.size()) return;
        std::size_t n = u16(i);
        const std::size_t fim = i + 2 + 2 * n;
        if (n > 0 && fim <= b.size() && b[fim - 2] == 0 && b[fim - 1] == 0) {
            --n;
            b.erase(fim - 2, 2);
            b[i] = static_cast<char>(n & 0xFF);
            b[i + 1] = static_cast<char>(n >> 8);
        }
        i += 2 + 2 * n;
    }
    std::ofstream(std::filesystem::path(caminho), std::ios::binary) << b;
}

bool salvar_atalho(const std::vector<std::wstring>& t) {
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return false;
    link->SetPath(t[1].c_str());
    link->SetArguments(t[2].c_str());
    link->SetIconLocation(t[3].c_str(), 0);
    link->SetDescription(t[4].c_str());
    IPersistFile* arquivo = nullptr;
    bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&arquivo)));
    if (ok) {
        ok = SUCCEEDED(arquivo->Save(t[0].c_str(), TRUE));
        arquivo->Release();
    }
    link->Release();
    if (ok) corrigir_contagens(t[0]);
    return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5 || std::wstring_view(argv[1]) != L"-NoProfile" ||
        std::wstring_view(argv[2]) != L"-NonInteractive" ||
        std::wstring_view(argv[3]) != L"-Command") {
        std::fputs("powershell falso: argumentos inesperados\n", stderr);
        return 2;
    }
    const std::wstring_view script = argv[4];
    registrar(script);
    const auto textos =
        textos_entre_aspas(script, {L"$s=(New-Object -ComObject WScript.Shell).CreateShortcut('",
                                    L"');$s.TargetPath='", L"';$s.Arguments='",
                                    L"';$s.IconLocation='", L"';$s.Description='", L"';$s.Save()"});
    if (!textos) {
        std::fputs("powershell falso: script inesperado\n", stderr);
        return 1;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const bool ok = salvar_atalho(*textos);
    CoUninitialize();
    return ok ? 0 : 1;
}
