// What the core's integration tests add to the shared support: the stand-in's test switches and
// a socket server that plays the service (and can misbehave).
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "testes/apoio/pacotes.h"
#include "testes/apoio/servidor_dev.h"

namespace nuvra::dorvi::teste {

// The shared stand-in, with the switches of its test routes.
class ServidorDev : public nuvra::teste::ServidorDev {
  public:
    using nuvra::teste::ServidorDev::ServidorDev;
    // POST /_teste/catalogo and /_teste/pacotes (see the stand-in's switches).
    void ajustar_catalogo(const nlohmann::json& ajuste) const;
    void ajustar_pacotes(const nlohmann::json& ajuste) const;
    // POST /_teste/cru: the base address of the listener that answers with those raw bytes.
    std::string ajustar_cru(const nlohmann::json& ajuste) const;
};

// A listening socket whose every connection is answered by `responder` (the request line in,
// the raw reply bytes out); the requests are recorded. With `ler` false every connection is
// closed at once, unread.
class ServicoFalso {
  public:
    using Responder = std::function<std::string(const std::string& linha)>;
    ServicoFalso(std::filesystem::path caminho, Responder responder, bool ler = true);
    ~ServicoFalso();
    ServicoFalso(const ServicoFalso&) = delete;
    ServicoFalso& operator=(const ServicoFalso&) = delete;

    std::vector<std::string> pedidos() const;

  private:
    void servir();
    std::filesystem::path caminho_;
    Responder responder_;
    bool ler_;
    int escuta_ = -1;
    std::atomic<bool> parar_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> pedidos_;
    std::thread fio_;
};

using nuvra::teste::fazer_zip;
using nuvra::teste::sha256_arquivo;

// A catalogue entry as JSON, its url on the stand-in ("{servidor}/pacotes/<pacote><consulta>").
nlohmann::json entrada(const std::string& id, const std::string& versao, const std::string& sha256,
                       const std::string& pacote, const std::string& exe = "iniciar.sh",
                       std::uint64_t tamanho = 0, const std::string& consulta = "");
std::string manifesto(const std::vector<nlohmann::json>& entradas);

}  // namespace nuvra::dorvi::teste
