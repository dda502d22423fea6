// What the core's integration tests share: the real server stand-in, a socket server that
// plays the service (and can misbehave), and packages made by the real zip tool.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace nuvra::dorvi::teste {

// servidor_dev on a free loopback port, serving `dados` (catalogo.json, pacotes/).
class ServidorDev {
  public:
    explicit ServidorDev(const std::filesystem::path& dados,
                         const std::vector<std::string>& extras = {});
    ~ServidorDev();
    ServidorDev(const ServidorDev&) = delete;
    ServidorDev& operator=(const ServidorDev&) = delete;

    const std::string& endereco() const { return endereco_; }
    // POST /_teste/catalogo and /_teste/pacotes (see the stand-in's switches).
    void ajustar_catalogo(const nlohmann::json& ajuste) const;
    void ajustar_pacotes(const nlohmann::json& ajuste) const;
    // POST /_teste/cru: the base address of the listener that answers with those raw bytes.
    std::string ajustar_cru(const nlohmann::json& ajuste) const;
    void parar();

  private:
    pid_t pid_ = -1;
    std::string endereco_;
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

// The real service binary in console mode, with this process's environment (NUVRA_DORVI_PIPE,
// NUVRA_SERVICO_RAIZ, ProgramData set by the test); ready once its socket accepts.
class ServicoReal {
  public:
    explicit ServicoReal(const std::filesystem::path& socket);
    ~ServicoReal();
    ServicoReal(const ServicoReal&) = delete;
    ServicoReal& operator=(const ServicoReal&) = delete;

  private:
    pid_t pid_ = -1;
};

// A zip made by the zip tool from `arquivos` (name → content); names ending in ".sh" are
// made executable.
std::filesystem::path fazer_zip(const std::filesystem::path& saida,
                                const std::map<std::string, std::string>& arquivos);
std::string sha256_arquivo(const std::filesystem::path& arquivo);

// A catalogue entry as JSON, its url on the stand-in ("{servidor}/pacotes/<pacote><consulta>").
nlohmann::json entrada(const std::string& id, const std::string& versao, const std::string& sha256,
                       const std::string& pacote, const std::string& exe = "iniciar.sh",
                       std::uint64_t tamanho = 0, const std::string& consulta = "");
std::string manifesto(const std::vector<nlohmann::json>& entradas);

}  // namespace nuvra::dorvi::teste
