// What NuvraDorvi.exe carries, read back as Windows reads it: the icon group, the version block
// and the manifest.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "testes/integracao/windows/apoio_windows.h"

namespace nuvra::teste {
namespace {

std::wstring valor_da_versao(const std::vector<char>& bloco, const wchar_t* nome) {
    void* valor = nullptr;
    UINT tamanho = 0;
    const std::wstring caminho = std::wstring(L"\\StringFileInfo\\041604B0\\") + nome;
    if (!VerQueryValueW(bloco.data(), caminho.c_str(), &valor, &tamanho) || tamanho == 0)
        return L"(ausente)";
    return static_cast<const wchar_t*>(valor);
}

TEST(RecursosWindows, IconeVersaoEManifesto) {
    const auto exe = do_host(NUVRA_DORVI_EXE);
    const DWORD tamanho = GetFileVersionInfoSizeW(exe.c_str(), nullptr);
    ASSERT_GT(tamanho, 0u);
    std::vector<char> bloco(tamanho);
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, tamanho, bloco.data()));
    VS_FIXEDFILEINFO* fixo = nullptr;
    UINT n = 0;
    ASSERT_TRUE(VerQueryValueW(bloco.data(), L"\\", reinterpret_cast<void**>(&fixo), &n));
    EXPECT_EQ(fixo->dwFileVersionMS, MAKELONG(2, 0));
    EXPECT_EQ(fixo->dwFileVersionLS, MAKELONG(0, 1));
    EXPECT_EQ(fixo->dwProductVersionMS, fixo->dwFileVersionMS);
    EXPECT_EQ(valor_da_versao(bloco, L"FileVersion"), L"0.2.1");
    EXPECT_EQ(valor_da_versao(bloco, L"ProductVersion"), L"0.2.1");
    EXPECT_EQ(valor_da_versao(bloco, L"ProductName"), L"Nuvra Dorvi");
    EXPECT_EQ(valor_da_versao(bloco, L"FileDescription"), L"Nuvra Dorvi");
    EXPECT_EQ(valor_da_versao(bloco, L"CompanyName"), L"Nuvra Software");

    HMODULE modulo = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(modulo, nullptr);
    EXPECT_NE(FindResourceW(modulo, MAKEINTRESOURCEW(32512), RT_GROUP_ICON), nullptr);
    HRSRC manifesto = FindResourceW(modulo, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_NE(manifesto, nullptr);
    const std::string texto(static_cast<const char*>(LockResource(LoadResource(modulo, manifesto))),
                            SizeofResource(modulo, manifesto));
    EXPECT_NE(texto.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos)
        << texto;
    FreeLibrary(modulo);
}

}  // namespace
}  // namespace nuvra::teste
