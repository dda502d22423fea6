#include "testes/apoio/servidor_dev.h"

#include <algorithm>
#include <stdexcept>

namespace nuvra::teste {

ServidorDev::ServidorDev(const std::filesystem::path& dados,
                         const std::vector<std::string>& extras) {
    std::vector<std::string> argv = {NUVRA_SERVIDOR_DEV_EXE, "--dados", dados.string()};
    argv.insert(argv.end(), extras.begin(), extras.end());
    processo_ = Processo(argv, {}, {.canal = true});
    // The stand-in's first line is the port it listens on.
    const std::string linha = processo_.ler_linha();
    if (linha.empty()) throw std::runtime_error("servidor_dev não deu a porta");
    porta_ = std::stoi(linha);
    const bool https = std::ranges::find(extras, "--https") != extras.end();
    endereco_ = std::string(https ? "https" : "http") + "://127.0.0.1:" + linha;
}

}  // namespace nuvra::teste
