#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "servico/src/versoes.h"

namespace nuvra::servico {
namespace {

namespace fs = std::filesystem;

// Large files are read by several threads; what follows the reading must still see every byte
// once, from the start, in order.
TEST(LeituraPacote, EmOrdemVeOArquivoInteiro) {
    const fs::path pasta = fs::temp_directory_path() / ("leitura-" + std::to_string(::getpid()));
    fs::create_directories(pasta);
    std::mt19937_64 rng(3);
    for (const std::size_t tamanho :
         {std::size_t{0}, std::size_t{1000}, std::size_t{70u << 20} + 5}) {
        std::string dados(tamanho, '\0');
        for (auto& c : dados)
            c = static_cast<char>(rng());
        const auto arquivo = pasta / "pacote.zip";
        std::ofstream(arquivo, std::ios::binary)
            .write(dados.data(), static_cast<std::streamsize>(dados.size()));
        std::string visto;
        auto lido = ler_arquivo(arquivo, [&](std::string_view p) { visto += p; });
        ASSERT_TRUE(lido.has_value()) << tamanho;
        EXPECT_TRUE(visto == dados) << tamanho;
        EXPECT_TRUE(lido->vista() == dados) << tamanho;
    }
    fs::remove_all(pasta);
}

}  // namespace
}  // namespace nuvra::servico
