#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <thread>

#include "pasta_teste.h"
#include "plataforma/programa.h"

namespace nuvra::plataforma {
namespace {

std::filesystem::path ao_lado(const wchar_t* nome) {
    wchar_t exe[MAX_PATH + 1] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH + 1);
    return std::filesystem::path(exe).parent_path() / nome;
}

// Waits for the started program to write its record; a bounded wait, not a measurement.
std::string esperar_registro(const std::filesystem::path& arquivo) {
    for (int i = 0; i < 200 && !std::filesystem::exists(arquivo); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return teste::ler(arquivo);
}

TEST(ProgramaWindows, IniciaNaPastaDoArquivoSemArgumentos) {
    teste::PastaTeste pasta;
    const auto pasta_programa = pasta.caminho() / L"Meu Programa \u00e9" / L"bin";
    std::filesystem::create_directories(pasta_programa);
    const auto programa = pasta_programa / L"app.exe";
    std::filesystem::copy_file(ao_lado(L"ajudante_programa.exe"), programa);
    const auto registro = pasta.caminho() / L"registro.txt";
    SetEnvironmentVariableW(L"NUVRA_TESTE_REGISTRO", registro.c_str());

    ASSERT_TRUE(iniciar_programa(programa, pasta_programa));
    const std::string esperado =
        teste::texto_utf8(pasta_programa) + "\n" + teste::texto_utf8(programa) + "\n";
    EXPECT_EQ(esperar_registro(registro), esperado);
    SetEnvironmentVariableW(L"NUVRA_TESTE_REGISTRO", nullptr);
}

TEST(ProgramaWindows, ArquivoQueFaltaFalhaComOTextoDoSistema) {
    teste::PastaTeste pasta;
    auto r = iniciar_programa(pasta.caminho() / L"falta.exe", pasta.caminho());
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("(os error 2)"), std::string::npos) << r.error();
}

}  // namespace
}  // namespace nuvra::plataforma
