// The Windows form: an access list of its own, protected from the one it would inherit, that
// lets only the system, the Administrators and this process's user write. Files handed to the
// service wait in the user's temporary folder.
#include "plataforma/pasta_privada.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <string>
#include <vector>

#include "plataforma/pastas.h"

namespace nuvra::plataforma {

namespace {

std::unexpected<std::string> erro(DWORD codigo) {
    return falha(texto_erro_sistema(static_cast<int>(codigo)));
}

// The token's user and the owner it gives to what it creates (for an administrator, often the
// Administrators group).
Resultado<std::vector<std::wstring>> donos_aceitos() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return erro(GetLastError());
    std::vector<std::wstring> sids;
    for (const auto classe : {TokenUser, TokenOwner}) {
        DWORD tamanho = 0;
        GetTokenInformation(token, classe, nullptr, 0, &tamanho);
        std::vector<unsigned char> dados(tamanho);
        if (tamanho == 0 || !GetTokenInformation(token, classe, dados.data(), tamanho, &tamanho)) {
            const DWORD codigo = GetLastError();
            CloseHandle(token);
            return erro(codigo);
        }
        PSID sid = classe == TokenUser ? reinterpret_cast<TOKEN_USER*>(dados.data())->User.Sid
                                       : reinterpret_cast<TOKEN_OWNER*>(dados.data())->Owner;
        wchar_t* texto = nullptr;
        if (ConvertSidToStringSidW(sid, &texto)) {
            sids.emplace_back(texto);
            LocalFree(texto);
        }
    }
    CloseHandle(token);
    if (sids.empty()) return erro(ERROR_INVALID_SID);
    return sids;
}

}  // namespace

Resultado<void> preparar_pasta_privada(const std::filesystem::path& pasta) {
    auto donos = donos_aceitos();
    if (!donos) return std::unexpected(donos.error());
    if (!CreateDirectoryW(pasta.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return erro(GetLastError());
    // Opened without following a link or junction, so the checks are about the folder itself.
    HANDLE h =
        CreateFileW(pasta.c_str(), READ_CONTROL | WRITE_DAC,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return erro(GetLastError());
    const auto fechar = std::unique_ptr<void, decltype(&CloseHandle)>(h, CloseHandle);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) return erro(GetLastError());
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return erro(ERROR_DIRECTORY);

    PSID dono = nullptr;
    PSECURITY_DESCRIPTOR atual = nullptr;
    if (const DWORD r = GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &dono,
                                        nullptr, nullptr, nullptr, &atual);
        r != ERROR_SUCCESS)
        return erro(r);
    wchar_t* texto_dono = nullptr;
    const bool convertido = ConvertSidToStringSidW(dono, &texto_dono) != 0;
    const std::wstring dono_texto = convertido ? texto_dono : L"";
    if (convertido) LocalFree(texto_dono);
    LocalFree(atual);
    bool nosso = false;
    for (const auto& sid : *donos)
        nosso = nosso || sid == dono_texto;
    // A folder that someone else made keeps whatever that someone can do to it.
    if (!nosso) return erro(ERROR_ACCESS_DENIED);

    const std::wstring sddl = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + donos->front() +
                              L")(A;OICI;0x1200a9;;;AU)";
    PSECURITY_DESCRIPTOR novo = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &novo,
                                                              nullptr))
        return erro(GetLastError());
    BOOL presente = FALSE, padrao = FALSE;
    PACL lista = nullptr;
    GetSecurityDescriptorDacl(novo, &presente, &lista, &padrao);
    const DWORD r = SetSecurityInfo(h, SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, lista, nullptr);
    LocalFree(novo);
    if (r != ERROR_SUCCESS) return erro(r);
    return {};
}

// The temporary folder Windows gives a user is already that user's alone.
Resultado<std::filesystem::path> criar_pasta_de_entrega() {
    return pasta_temporaria();
}

void remover_pasta_de_entrega(const std::filesystem::path&) {}

}  // namespace nuvra::plataforma
