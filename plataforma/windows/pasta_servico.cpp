// The Windows form: a protected access list, and the owner read from the folder itself, opened
// without following a link or junction.
#include "plataforma/pasta_servico.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>
#include <vector>

namespace nuvra::plataforma {

namespace {

std::unexpected<std::string> erro(DWORD codigo) {
    return falha(texto_erro_sistema(static_cast<int>(codigo)));
}

class Handle {
  public:
    explicit Handle(HANDLE h) : h_(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valido()) CloseHandle(h_);
    }
    bool valido() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }
    HANDLE soltar() {
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }

  private:
    HANDLE h_;
};

// The owners this process's identity gives what it creates: the token's user and its default
// owner (for the system and for administrators, often the Administrators group).
std::vector<std::vector<unsigned char>> donos_proprios() {
    std::vector<std::vector<unsigned char>> donos;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return donos;
    for (const auto classe : {TokenUser, TokenOwner}) {
        DWORD tamanho = 0;
        GetTokenInformation(token, classe, nullptr, 0, &tamanho);
        std::vector<unsigned char> dados(tamanho);
        if (tamanho == 0 || !GetTokenInformation(token, classe, dados.data(), tamanho, &tamanho))
            continue;
        PSID sid = classe == TokenUser ? reinterpret_cast<TOKEN_USER*>(dados.data())->User.Sid
                                       : reinterpret_cast<TOKEN_OWNER*>(dados.data())->Owner;
        const auto* inicio = static_cast<const unsigned char*>(sid);
        donos.emplace_back(inicio, inicio + GetLengthSid(sid));
    }
    CloseHandle(token);
    return donos;
}

bool dono_proprio(HANDLE h) {
    PSID dono = nullptr;
    PSECURITY_DESCRIPTOR descritor = nullptr;
    if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &dono, nullptr, nullptr,
                        nullptr, &descritor) != ERROR_SUCCESS)
        return false;
    bool proprio = false;
    for (auto& sid : donos_proprios())
        proprio = proprio || (dono != nullptr && EqualSid(dono, sid.data()));
    LocalFree(descritor);
    return proprio;
}

// The path itself, never what a link or junction there points to.
HANDLE abrir_sem_seguir(const std::filesystem::path& caminho, DWORD acesso) {
    return CreateFileW(
        caminho.c_str(), acesso, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

const wchar_t* sddl(bool usuarios_leem) {
    return usuarios_leem ? L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;BU)"
                         : L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
}

// Why an existing path cannot be the folder; none when it can.
std::optional<std::string> motivo(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) return "inacessível";
    return motivo_recusa({.link = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0,
                          .pasta = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                          .dono_proprio = dono_proprio(h)});
}

Resultado<void> aplicar_direitos(HANDLE h, bool usuarios_leem) {
    PSECURITY_DESCRIPTOR novo = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl(usuarios_leem), SDDL_REVISION_1,
                                                              &novo, nullptr))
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

Resultado<void> criar(const std::filesystem::path& pasta, bool usuarios_leem) {
    PSECURITY_DESCRIPTOR descritor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl(usuarios_leem), SDDL_REVISION_1,
                                                              &descritor, nullptr))
        return erro(GetLastError());
    SECURITY_ATTRIBUTES atributos{sizeof atributos, descritor, FALSE};
    const bool criada = CreateDirectoryW(pasta.c_str(), &atributos) != 0;
    const DWORD codigo = GetLastError();
    LocalFree(descritor);
    if (!criada && codigo != ERROR_ALREADY_EXISTS) return erro(codigo);
    return {};
}

}  // namespace

Resultado<std::optional<std::string>> preparar_pasta_servico(const std::filesystem::path& pasta,
                                                             bool usuarios_leem) {
    std::optional<std::string> reparo;
    for (int tentativa = 0;; ++tentativa) {
        if (auto r = criar(pasta, usuarios_leem); !r) return std::unexpected(r.error());
        // The owner may always read and change the rights: a folder that refuses it is not ours.
        Handle h(abrir_sem_seguir(pasta, READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES));
        if (!h.valido() && GetLastError() != ERROR_ACCESS_DENIED) return erro(GetLastError());
        auto razao = h.valido() ? motivo(h.get()) : std::optional<std::string>("fechada");
        if (!razao) {
            if (auto r = aplicar_direitos(h.get(), usuarios_leem); !r)
                return std::unexpected(r.error());
            return reparo;
        }
        if (tentativa > 0) return erro(ERROR_ACCESS_DENIED);
        if (h.valido()) CloseHandle(h.soltar());
        // Out of the way, under a name nobody can have guessed in advance; a link or junction
        // is moved itself, not what it points to.
        auto de_lado = pasta;
        de_lado += L".recusada." + std::to_wstring(GetTickCount64());
        if (!MoveFileExW(pasta.c_str(), de_lado.c_str(), 0)) return erro(GetLastError());
        reparo = pasta.filename().string() + " " + *razao;
    }
}

bool arquivo_do_servico(const std::filesystem::path& arquivo) {
    Handle h(abrir_sem_seguir(arquivo, READ_CONTROL | FILE_READ_ATTRIBUTES));
    if (!h.valido()) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(h.get(), &info) &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
           dono_proprio(h.get());
}

}  // namespace nuvra::plataforma
