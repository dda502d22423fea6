// Stands in for the application's setup program: records its arguments, one per line, in
// "instalador.txt" beside itself, so a test sees that and how the service ran it.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

int wmain(int argc, wchar_t** argv) {
    wchar_t proprio[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, proprio, MAX_PATH);
    std::wstring caminho(proprio, n);
    caminho = caminho.substr(0, caminho.find_last_of(L'\\') + 1) + L"instalador.txt";
    std::ofstream registro(std::filesystem::path(caminho), std::ios::binary | std::ios::app);
    for (int i = 1; i < argc; ++i) {
        char texto[1024];
        const int t =
            WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, texto, sizeof texto, nullptr, nullptr);
        registro << std::string(texto, t > 0 ? t - 1 : 0) << '\n';
    }
    return 0;
}
