// Stands in for NuvraDorvi.exe when the service relaunches it: records its arguments and whether
// it got the service's own environment, in "reaberto.txt" beside itself.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

int wmain(int argc, wchar_t** argv) {
    wchar_t proprio[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, proprio, MAX_PATH);
    std::wstring caminho(proprio, n);
    caminho = caminho.substr(0, caminho.find_last_of(L'\\') + 1) + L"reaberto.txt";
    std::ofstream registro(std::filesystem::path(caminho), std::ios::binary | std::ios::app);
    for (int i = 1; i < argc; ++i) {
        char texto[1024];
        const int t =
            WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, texto, sizeof texto, nullptr, nullptr);
        registro << std::string(texto, t > 0 ? t - 1 : 0) << '\n';
    }
    // Set only in the service's environment: the user's own block does not carry it.
    registro << (GetEnvironmentVariableW(L"NUVRA_TESTE_SO_DO_SERVICO", nullptr, 0) > 0
                     ? "ambiente do serviço"
                     : "ambiente do usuário")
             << '\n';
    return 0;
}
