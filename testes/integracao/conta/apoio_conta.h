// What the sign-in tests add to the shared support: the stand-in's sign-in switches and record, a
// browser stand-in that the application handle drives, raw loopback requests and the real
// keyring seen through secret-tool.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_falso.h"
#include "testes/apoio/caixa.h"
#include "testes/apoio/servidor_dev.h"

namespace nuvra::dorvi::teste {

// The stand-in as the sign-in tests use it.
class ServidorConta {
  public:
    const std::string& endereco() const { return servidor_.endereco(); }
    // POST /_teste/conta.
    void ajustar(const nlohmann::json& ajuste) const;
    // GET /_teste/conta: {"dispositivo", "sair", "tokens"}.
    nlohmann::json registro() const;

  private:
    // The sign-in routes serve no files: an empty data folder.
    nuvra::teste::Caixa dados_;
    nuvra::teste::ServidorDev servidor_{dados_.raiz()};
};

// An application handle whose browser is `navegador`, run on its own thread with the address.
class AppComNavegador : public AppFalso {
  public:
    using Navegador = std::function<void(const std::string& url)>;
    ~AppComNavegador() override;

    Resultado<void> abrir_url(const std::string& url) override;

    Navegador navegador;
    std::optional<std::string> falha_ao_abrir;

  private:
    std::mutex mutex_;
    std::vector<std::thread> fios_;
};

struct Pagina {
    int status = 0;
    std::string corpo;
};

// GET `url` following redirects, as a browser does.
Pagina seguir(const std::string& url);
// Connects to 127.0.0.1:`porta`, sends `envio` and reads the answer to its end.
std::string pedido_cru(int porta, const std::string& envio);
// A loopback port where nothing listens.
int porta_fechada();

// What `secret-tool lookup` prints for the stored access ("" when none).
std::string segredo_no_chaveiro();
// How many keyring items carry the stored access's attributes.
int itens_no_chaveiro();
// Stores `segredo` as another program would, with secret-tool.
void guardar_com_secret_tool(const std::string& segredo);

}  // namespace nuvra::dorvi::teste
