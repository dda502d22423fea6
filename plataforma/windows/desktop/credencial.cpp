// The entry is one generic credential of the Credential Manager, found by "<user>.<service>";
// its secret is the text as UTF-16 little-endian code units, without a terminating zero.
#include "plataforma/credencial.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <wincred.h>

#include <cstddef>
#include <cstring>
#include <optional>

#include "base/windows/texto_largo.h"

namespace nuvra::plataforma {

namespace {

std::unexpected<std::string> erro_atual() {
    return falha(texto_erro_sistema(static_cast<int>(GetLastError())));
}

// The secret's code units in the machine's order, which on every Windows machine is
// little-endian; none for an odd number of bytes or what is not valid UTF-16.
std::optional<std::string> texto_do_segredo(const CREDENTIALW& credencial) {
    if (credencial.CredentialBlobSize % sizeof(wchar_t) != 0) return std::nullopt;
    std::wstring unidades(credencial.CredentialBlobSize / sizeof(wchar_t), L'\0');
    if (!unidades.empty())
        std::memcpy(unidades.data(), credencial.CredentialBlob, credencial.CredentialBlobSize);
    auto texto = utf8_de_utf16(unidades);
    if (!texto) return std::nullopt;
    return std::move(*texto);
}

}  // namespace

Resultado<Credencial> Credencial::abrir(std::string_view servico, std::string_view usuario) {
    std::string alvo = std::string(usuario) + "." + std::string(servico);
    // The store holds NUL-terminated UTF-16 names within its own length limits.
    auto alvo_largo = utf16_de_utf8(alvo);
    auto usuario_largo = utf16_de_utf8(usuario);
    if (!alvo_largo || !usuario_largo || alvo_largo->find(L'\0') != std::wstring::npos ||
        usuario_largo->find(L'\0') != std::wstring::npos)
        return falha("O Gerenciador de Credenciais não aceita este nome: não é um texto válido.");
    if (alvo_largo->size() > CRED_MAX_GENERIC_TARGET_NAME_LENGTH ||
        usuario_largo->size() > CRED_MAX_USERNAME_LENGTH)
        return falha("O Gerenciador de Credenciais não aceita este nome: longo demais.");
    return Credencial(std::move(alvo), std::string(usuario), std::string(servico));
}

Resultado<std::optional<std::string>> Credencial::ler() const {
    auto alvo = utf16_de_utf8(alvo_);
    if (!alvo) return falha(std::move(alvo.error()));
    PCREDENTIALW credencial = nullptr;
    if (!CredReadW(alvo->c_str(), CRED_TYPE_GENERIC, 0, &credencial)) {
        if (GetLastError() == ERROR_NOT_FOUND) return std::optional<std::string>();
        return erro_atual();
    }
    auto texto = texto_do_segredo(*credencial);
    CredFree(credencial);
    return texto;
}

Resultado<void> Credencial::guardar(std::string_view segredo) const {
    auto alvo = utf16_de_utf8(alvo_);
    auto usuario = utf16_de_utf8(usuario_);
    auto blob = utf16_de_utf8(segredo);
    if (!alvo) return falha(std::move(alvo.error()));
    if (!usuario) return falha(std::move(usuario.error()));
    if (!blob) return falha(std::move(blob.error()));
    // The code units in the machine's order, which on every Windows machine is little-endian.
    const std::size_t bytes = blob->size() * sizeof(wchar_t);
    if (bytes > CRED_MAX_CREDENTIAL_BLOB_SIZE)
        return falha(texto_erro_sistema(ERROR_INVALID_PARAMETER));
    std::wstring comentario = L"Acesso deste computador ao Nuvra Dorvi";
    CREDENTIALW credencial{};
    credencial.Type = CRED_TYPE_GENERIC;
    credencial.TargetName = alvo->data();
    credencial.UserName = usuario->data();
    credencial.Comment = comentario.data();
    credencial.CredentialBlobSize = static_cast<DWORD>(bytes);
    credencial.CredentialBlob = reinterpret_cast<LPBYTE>(blob->data());
    credencial.Persist = CRED_PERSIST_ENTERPRISE;
    if (!CredWriteW(&credencial, 0)) return erro_atual();
    return {};
}

Resultado<void> Credencial::apagar() const {
    auto alvo = utf16_de_utf8(alvo_);
    if (!alvo) return falha(std::move(alvo.error()));
    if (!CredDeleteW(alvo->c_str(), CRED_TYPE_GENERIC, 0) && GetLastError() != ERROR_NOT_FOUND)
        return erro_atual();
    return {};
}

}  // namespace nuvra::plataforma
