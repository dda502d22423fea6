// After the call, a DLL asked for by name alone is no longer taken from the program's folder;
// by its full path it still loads.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "plataforma/bibliotecas.h"

namespace nuvra::plataforma {
namespace {

std::filesystem::path pasta_do_programa() {
    std::wstring caminho(32768, L'\0');
    caminho.resize(GetModuleFileNameW(nullptr, caminho.data(), static_cast<DWORD>(caminho.size())));
    return std::filesystem::path(caminho).parent_path();
}

TEST(Bibliotecas, SoDaPastaDoSistema) {
    // Each test runs in a process of its own: the change stays in this one.
    HMODULE antes = LoadLibraryW(L"nuvra_sonda.dll");
    ASSERT_NE(antes, nullptr) << "the probe lies beside the tests";
    FreeLibrary(antes);

    restringir_busca_de_bibliotecas();
    EXPECT_EQ(LoadLibraryW(L"nuvra_sonda.dll"), nullptr);
    HMODULE inteira = LoadLibraryW((pasta_do_programa() / L"nuvra_sonda.dll").c_str());
    EXPECT_NE(inteira, nullptr);
    if (inteira) FreeLibrary(inteira);
    // The system's own are found as before.
    EXPECT_NE(LoadLibraryW(L"version.dll"), nullptr);
}

}  // namespace
}  // namespace nuvra::plataforma
