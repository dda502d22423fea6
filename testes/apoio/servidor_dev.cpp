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

std::pair<std::filesystem::path, std::filesystem::path> gerar_certificado(
    const std::filesystem::path& pasta) {
    const auto cert = pasta / "servidor.crt", chave = pasta / "servidor.key";
    const auto s = rodar({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                          "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1", "-subj",
                          "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                          chave.string(), "-out", cert.string()});
    if (s.codigo != 0) throw std::runtime_error("openssl: " + s.texto);
    return {cert, chave};
}

}  // namespace nuvra::teste
