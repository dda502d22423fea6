#include "testes/apoio/pacotes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "base/sha256.h"
#include "testes/apoio/caixa.h"

namespace nuvra::teste {

fs::path fazer_zip(const fs::path& saida, const std::map<std::string, std::string>& arquivos) {
    const fs::path pasta = saida.string() + ".conteudo";
    fs::remove_all(pasta);
    for (const auto& [nome, conteudo] : arquivos) {
        const auto caminho = pasta / nome;
        fs::create_directories(caminho.parent_path());
        std::ofstream(caminho, std::ios::binary) << conteudo;
        if (nome.ends_with(".sh"))
            fs::permissions(caminho,
                            fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    }
    fs::create_directories(saida.parent_path());
    fs::remove(saida);
    const std::string comando =
        "cd '" + pasta.string() + "' && zip -q -X -r '" + fs::absolute(saida).string() + "' .";
    EXPECT_EQ(std::system(comando.c_str()), 0) << comando;
    fs::remove_all(pasta);
    return saida;
}

fs::path zip_python(const fs::path& saida, const nlohmann::json& descricao) {
    const auto pedido = saida.string() + ".json";
    gravar_arquivo(pedido, descricao.dump());
    const std::string comando = std::string("python3 '") + NUVRA_FAZER_ZIP_PY + "' '" +
                                saida.string() + "' '" + pedido + "'";
    EXPECT_EQ(std::system(comando.c_str()), 0) << comando;
    return saida;
}

std::string sha256_arquivo(const fs::path& arquivo) {
    return sha256_hex(ler_arquivo(arquivo));
}

}  // namespace nuvra::teste
