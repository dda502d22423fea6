// Stands in for a program the service starts: records its arguments, one per line, in the file
// named by REGISTRO beside itself, so a test sees that and how the service ran it. Built as the
// application's setup program ("instalador.txt") and as NuvraDorvi.exe when the service
// relaunches it ("reaberto.txt", also noting whose environment it got).
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

int wmain(int argc, wchar_t** argv) {
    wchar_t proprio[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, proprio, MAX_PATH);
    std::wstring caminho(proprio, n);
    caminho = caminho.substr(0, caminho.find_last_of(L'\\') + 1) + REGISTRO;
    std::ofstream registro(std::filesystem::path(caminho), std::ios::binary | std::ios::app);
    for (int i = 1; i < argc; ++i) {
        char texto[1024];
        const int t =
            WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, texto, sizeof texto, nullptr, nullptr);
        registro << std::string(texto, t > 0 ? t - 1 : 0) << '\n';
    }
#ifdef ANOTAR_AMBIENTE
    // Set only in the service's environment: the user's own block does not carry it.
    registro << (GetEnvironmentVariableW(L"NUVRA_TESTE_SO_DO_SERVICO", nullptr, 0) > 0
                     ? "ambiente do serviço"
                     : "ambiente do usuário")
             << '\n';
#endif
    return 0;
}
