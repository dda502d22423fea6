// The Windows form of the sandbox folder and the variables: the process's own environment block
// (which the programs read) and the C library's copy change together.
#include "testes/apoio/caixa.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "comum/caminho_texto.h"

namespace nuvra::teste {

namespace {

// Windows keeps variables as UTF-16, where UTF-8 that is not valid has no form: each byte of a
// broken sequence becomes an unpaired surrogate (U+DC00 + the byte), text that is not valid
// Unicode there too, so tests of such values keep their meaning.
std::wstring largo(const std::string& texto) {
    std::wstring saida;
    std::size_t i = 0;
    while (i < texto.size()) {
        const auto byte = static_cast<unsigned char>(texto[i]);
        const std::size_t n = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        wchar_t unidades[2];
        const int feitas =
            i + n <= texto.size()
                ? MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, texto.data() + i,
                                      static_cast<int>(n), unidades, 2)
                : 0;
        if (feitas > 0) {
            saida.append(unidades, static_cast<std::size_t>(feitas));
            i += n;
        } else {
            saida += static_cast<wchar_t>(0xDC00 + byte);
            ++i;
        }
    }
    return saida;
}

void definir(const std::string& nome, const std::optional<std::string>& valor) {
    // "NOME=" removes the variable from the C library's copy; the block is set apart.
    _wputenv_s(largo(nome).c_str(), valor ? largo(*valor).c_str() : L"");
    SetEnvironmentVariableW(largo(nome).c_str(), valor ? largo(*valor).c_str() : nullptr);
}

}  // namespace

Caixa::Caixa() {
    static std::atomic<int> contador{0};
    // The clock keeps a folder an earlier process of the same id left from being taken over.
    raiz_ = fs::temp_directory_path() /
            (L"nuvra-teste-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(++contador) + L"-" + std::to_wstring(GetTickCount64()));
    fs::create_directories(raiz_);
}

Caixa::~Caixa() {
    std::error_code ec;
    fs::remove_all(raiz_, ec);
}

Variavel::Variavel(std::string nome, std::optional<std::string> valor) : nome_(std::move(nome)) {
    if (const wchar_t* antigo = _wgetenv(largo(nome_).c_str()))
        antigo_ = texto_de_caminho(fs::path(antigo));
    definir(nome_, valor);
}

Variavel::~Variavel() {
    definir(nome_, antigo_);
}

namespace {

constexpr wchar_t pastas_do_usuario[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

void definir_local_app_data(const std::wstring& valor) {
    RegSetKeyValueW(HKEY_CURRENT_USER, pastas_do_usuario, L"Local AppData", REG_EXPAND_SZ,
                    valor.c_str(), static_cast<DWORD>((valor.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

PastaDadosDoUsuario::PastaDadosDoUsuario(const fs::path& pasta) {
    wchar_t valor[1024] = {};
    DWORD tamanho = sizeof valor;
    if (RegGetValueW(HKEY_CURRENT_USER, pastas_do_usuario, L"Local AppData",
                     RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, valor,
                     &tamanho) == ERROR_SUCCESS)
        antiga_ = valor;
    // The system gives the folder only when it exists.
    std::error_code ec;
    fs::create_directories(pasta, ec);
    definir_local_app_data(pasta.native());
}

PastaDadosDoUsuario::~PastaDadosDoUsuario() {
    definir_local_app_data(antiga_.empty() ? L"%USERPROFILE%\\AppData\\Local" : antiga_);
}

std::string ler_arquivo(const fs::path& caminho) {
    std::ifstream arquivo(caminho, std::ios::binary);
    return {std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>()};
}

void gravar_arquivo(const fs::path& caminho, std::string_view bytes, std::optional<fs::perms>) {
    std::error_code ec;
    fs::create_directories(caminho.parent_path(), ec);
    std::ofstream(caminho, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

fs::path do_host(std::string_view caminho) {
    return caminho_de_texto(no_wine(caminho)).value();
}

}  // namespace nuvra::teste
