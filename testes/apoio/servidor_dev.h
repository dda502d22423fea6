// The top of the fixture stack: the real server stand-in on a free loopback port.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "testes/apoio/processo.h"

namespace nuvra::teste {

class ServidorDev {
  public:
    // Serves `dados` (catalogo.json, pacotes/, ...); `extras` are further switches of the
    // stand-in, such as --https with a certificate and key.
    explicit ServidorDev(const std::filesystem::path& dados,
                         const std::vector<std::string>& extras = {});
    const std::string& endereco() const { return endereco_; }
    int porta() const { return porta_; }
    void parar() { processo_.parar(); }

  private:
    Processo processo_;
    int porta_ = 0;
    std::string endereco_;
};

// A self-signed certificate for 127.0.0.1 made by openssl in `pasta`, for --https:
// {certificate, key}.
std::pair<std::filesystem::path, std::filesystem::path> gerar_certificado(
    const std::filesystem::path& pasta);

}  // namespace nuvra::teste
