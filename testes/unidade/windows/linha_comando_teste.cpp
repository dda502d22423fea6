#include "base/windows/texto_largo.h"
#include "plataforma/windows/linha_comando.h"

#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <vector>

namespace nuvra::plataforma {
namespace {

// What the system's own splitter reads back from a command line.
std::vector<std::wstring> partes(const std::wstring& linha) {
    int n = 0;
    wchar_t** lidas = CommandLineToArgvW(linha.c_str(), &n);
    std::vector<std::wstring> r(lidas, lidas + n);
    LocalFree(lidas);
    return r;
}

TEST(LinhaDeComando, CadaArgumentoVoltaInteiroPeloDivisorDoSistema) {
    const std::vector<std::string> argumentos = {
        "/S",
        "--abrir",
        "",
        "com espaço",
        "aspas \"no\" meio",
        "barra\\",
        "barras antes de aspa\\\"",
        "termina em barras \\\\",
        "C:\\Program Files\\Nuvra\\",
        "$s.Description='D''Ávila \u2019';$s.Save()",
    };
    const std::filesystem::path programa = L"C:\\Program Files\\Nuvra\\NuvraDorvi.exe";
    auto linha = linha_de_comando(programa, argumentos);
    ASSERT_TRUE(linha);
    const auto lidas = partes(*linha);
    ASSERT_EQ(lidas.size(), argumentos.size() + 1);
    EXPECT_EQ(lidas[0], programa.native());
    for (std::size_t i = 0; i < argumentos.size(); ++i)
        EXPECT_EQ(utf8_de_utf16(lidas[i + 1]).value(), argumentos[i]) << i;
}

TEST(LinhaDeComando, OProgramaVaiSempreEntreAspasEOsArgumentosSimplesNao) {
    EXPECT_EQ(linha_de_comando(L"C:\\a\\setup.exe", {"/S"}).value(), L"\"C:\\a\\setup.exe\" /S");
    EXPECT_EQ(linha_de_comando(L"NuvraDorvi.exe", {"--bandeja"}).value(),
              L"\"NuvraDorvi.exe\" --bandeja");
}

}  // namespace
}  // namespace nuvra::plataforma
