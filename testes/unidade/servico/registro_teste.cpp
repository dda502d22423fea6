// atual.json as the service reads and replaces it.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "servico/src/registro.h"

namespace nuvra::servico {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder with a random name, emptied before use and removed afterwards.
class Registro : public testing::Test {
  protected:
    void SetUp() override {
        pasta = fs::temp_directory_path() /
                ("nuvra-instalado-" + std::to_string(std::random_device()()));
        fs::remove_all(pasta);
        fs::create_directories(pasta);
    }
    void TearDown() override { fs::remove_all(pasta); }

    // Reads the file whole in binary. A missing file gives an empty string.
    static std::string ler(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    fs::path pasta;
};

TEST_F(Registro, SubstituiOAnteriorSemDeixarTemporario) {
    const Instalado primeiro{"1.0", "a\\b.exe", std::nullopt, false};
    const Instalado segundo{"1.0", "a\\b.exe", "1.1", true};
    {
        // Old text longer than the new record must not survive at the end of the file.
        std::ofstream(pasta / "atual.json")
            << "um texto antigo bem mais longo que o novo registro, "
               "que não pode sobrar no fim do arquivo .............";
    }
    ASSERT_TRUE(gravar_instalado(pasta, primeiro));
    ASSERT_TRUE(gravar_instalado(pasta, segundo));
    // The file holds exactly texto_atual_json of the last record, and parsing it gives that record
    // back.
    EXPECT_EQ(ler(pasta / "atual.json"), texto_atual_json(segundo));
    EXPECT_EQ(instalado_de_texto(ler(pasta / "atual.json")), segundo);
    // No atual.json.tmp may be left once the write succeeds.
    EXPECT_FALSE(fs::exists(pasta / "atual.json.tmp"));
}

TEST_F(Registro, FalhasComOTextoDoSistema) {
    const Instalado r{"1.0", "a.exe", std::nullopt, false};
    // With no such folder, the error is the system text for ENOENT.
    EXPECT_EQ(gravar_instalado(pasta / "nao-existe", r), falha(texto_erro_sistema(ENOENT)));

    // atual.json is a folder: the move fails, and nothing is left beside it.
    fs::create_directory(pasta / "atual.json");
    fs::create_directory(pasta / "atual.json" / "dentro");
    const auto resultado = gravar_instalado(pasta, r);
    ASSERT_FALSE(resultado);
    // The folder is not empty, so the move fails with EISDIR or ENOTEMPTY, and the message ends
    // with that error's number.
    EXPECT_TRUE(resultado.error().ends_with(" (os error " + std::to_string(EISDIR) + ")") ||
                resultado.error().ends_with(" (os error " + std::to_string(ENOTEMPTY) + ")"))
        << resultado.error();
    // symlink_status catches a leftover temporary even if it is a dangling link.
    EXPECT_FALSE(fs::exists(fs::symlink_status(pasta / "atual.json.tmp")));
    EXPECT_TRUE(fs::exists(pasta / "atual.json" / "dentro"));
}

TEST_F(Registro, AtualIlegivelNaoEhRegistro) {
    // A folder in place of the file: the stream's read fails, which must not throw.
    fs::create_directory(pasta / "atual.json");
    // A folder in place of atual.json, or a missing folder, reads as no record instead of
    // throwing.
    EXPECT_EQ(texto_atual_json_da_pasta(pasta), std::nullopt);
    EXPECT_EQ(registro_atual(pasta), std::nullopt);
    EXPECT_EQ(texto_atual_json_da_pasta(pasta / "nao-existe"), std::nullopt);
}

}  // namespace
}  // namespace nuvra::servico
