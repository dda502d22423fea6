// Another process's view of the stored access: writes the credential's secret, decoded from
// UTF-16, to the file named by its argument, or "<nenhuma>" when there is none.
#include <windows.h>
// After windows.h, whose types it uses.
#include <wincred.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    std::string texto = "<nenhuma>";
    PCREDENTIALW credencial = nullptr;
    if (CredReadW(L"dispositivo.Nuvra Dorvi", CRED_TYPE_GENERIC, 0, &credencial)) {
        const auto* unidades = reinterpret_cast<const wchar_t*>(credencial->CredentialBlob);
        const int n = static_cast<int>(credencial->CredentialBlobSize / sizeof(wchar_t));
        const int tamanho =
            WideCharToMultiByte(CP_UTF8, 0, unidades, n, nullptr, 0, nullptr, nullptr);
        texto.assign(tamanho > 0 ? tamanho : 0, '\0');
        if (tamanho > 0)
            WideCharToMultiByte(CP_UTF8, 0, unidades, n, texto.data(), tamanho, nullptr, nullptr);
        CredFree(credencial);
    }
    FILE* saida = _wfopen(argv[1], L"wb");
    if (saida == nullptr) return 3;
    std::fwrite(texto.data(), 1, texto.size(), saida);
    std::fclose(saida);
    return 0;
}
