#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <thread>

#include "comum/caminho_texto.h"
#include "plataforma/programa.h"
#include "testes/apoio/caixa.h"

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
    return teste::ler_arquivo(arquivo);
}

TEST(ProgramaWindows, IniciaNaPastaDoArquivoSemArgumentos) {
    teste::Caixa pasta;
    const auto pasta_programa = pasta / L"Meu Programa \u00e9" / L"bin";
    std::filesystem::create_directories(pasta_programa);
    const auto programa = pasta_programa / L"app.exe";
    std::filesystem::copy_file(ao_lado(L"ajudante_programa.exe"), programa);
    const auto registro = pasta / L"registro.txt";
    teste::Variavel variavel_registro{"NUVRA_TESTE_REGISTRO", texto_de_caminho(registro).value()};

    ASSERT_TRUE(iniciar_programa(programa, pasta_programa));
    const std::string esperado =
        texto_de_caminho(pasta_programa).value() + "\n" + texto_de_caminho(programa).value() + "\n";
    EXPECT_EQ(esperar_registro(registro), esperado);
}

TEST(ProgramaWindows, ArquivoQueFaltaFalhaComOTextoDoSistema) {
    teste::Caixa pasta;
    auto r = iniciar_programa(pasta / L"falta.exe", pasta.raiz());
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("(os error 2)"), std::string::npos) << r.error();
}

}  // namespace
}  // namespace nuvra::plataforma
