// Started by the tests: writes its working folder and its arguments, one a line in UTF-8, to the
// file that NUVRA_TESTE_REGISTRO names.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* texto) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, texto, -1, nullptr, 0, nullptr, nullptr);
    std::string saida(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, texto, -1, saida.data(), n, nullptr, nullptr);
    return saida;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const wchar_t* registro = _wgetenv(L"NUVRA_TESTE_REGISTRO");
    if (registro == nullptr) return 2;
    wchar_t pasta[MAX_PATH + 1] = {};
    GetCurrentDirectoryW(MAX_PATH + 1, pasta);
    std::string texto = utf8(pasta) + "\n";
    for (int i = 0; i < argc; ++i)
        texto += utf8(argv[i]) + "\n";
    FILE* saida = _wfopen(registro, L"wb");
    if (saida == nullptr) return 3;
    std::fwrite(texto.data(), 1, texto.size(), saida);
    std::fclose(saida);
    return 0;
}
