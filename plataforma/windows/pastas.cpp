// The known folders of Windows.
#include "plataforma/pastas.h"

#include <windows.h>

#include <shlobj.h>

#include "base/windows/texto_largo.h"

namespace nuvra::plataforma {

std::optional<std::filesystem::path> pasta_dados_do_usuario() {
    PWSTR caminho = nullptr;
    const HRESULT r = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &caminho);
    // The buffer is freed on failure too. A path with an unpaired surrogate is no
    // usable text.
    std::optional<std::filesystem::path> pasta;
    if (SUCCEEDED(r) && caminho != nullptr && utf8_de_utf16(caminho)) pasta.emplace(caminho);
    CoTaskMemFree(caminho);
    // The temporary folder Windows gives a user is that user's own.
    return pasta ? *pasta : pasta_temporaria_ou_padrao();
}

Resultado<std::filesystem::path> pasta_temporaria() {
    wchar_t caminho[MAX_PATH + 2] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 2, caminho);
    if (n == 0 || n > MAX_PATH + 1)
        return falha(texto_erro_sistema(static_cast<int>(GetLastError())));
    return std::filesystem::path(std::wstring(caminho, n));
}

std::filesystem::path pasta_temporaria_ou_padrao() {
    return pasta_temporaria().value_or(L"C:\\Windows\\Temp");
}

std::filesystem::path pasta_programas_padrao() {
    return L"C:\\Program Files";
}

std::filesystem::path pasta_dados_sistema_padrao() {
    return L"C:\\ProgramData";
}

std::filesystem::path pasta_menu_do_sistema(const std::optional<std::string>& dados_sistema) {
    std::filesystem::path base = pasta_dados_sistema_padrao();
    if (dados_sistema) {
        if (auto caminho = caminho_de_utf8(*dados_sistema)) base = *caminho;
    }
    return base / L"Microsoft" / L"Windows" / L"Start Menu" / L"Programs";
}

}  // namespace nuvra::plataforma
