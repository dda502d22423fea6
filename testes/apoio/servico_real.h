// The middle of the fixture stack: the real service binary in console mode inside a caixa,
// reached through a transport, so the same cases can run against another transport.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "testes/apoio/caixa.h"
#include "testes/apoio/processo.h"

namespace nuvra::teste {

// How a test reaches the service.
class Transporte {
  public:
    virtual ~Transporte() = default;
    // The NUVRA_DORVI_PIPE value that makes the service listen here.
    virtual std::string endereco() const = 0;
    // One attempt: true when the service takes connections.
    virtual bool aceita() const = 0;
    // Sends `bytes`, says nothing more will come and reads the reply to its end; retries the
    // connection for about ten seconds, as the application's client does. "<sem conexão>" when
    // none could be had.
    virtual std::string trocar(std::string_view bytes) const = 0;
    // True when the client can say it sends nothing more and keep reading (a socket can, a pipe
    // cannot: there the server reads up to the line feed, or until its bound).
    virtual bool encerra_envio() const { return true; }
    // A file of this machine as the service names it.
    virtual std::string caminho(const fs::path& arquivo) const { return arquivo.string(); }
    // True when the service's file system tells names apart by case.
    virtual bool distingue_caixa() const { return true; }
    // The command that starts the service's `binario` (this build's) with `argumentos` and the
    // variables of `ambiente`.
    virtual std::vector<std::string> comando(const fs::path& binario,
                                             std::vector<std::string> argumentos,
                                             Ambiente& ambiente) const;
};

// The service's binary, for tests that start it with arguments of their own.
fs::path binario_servico();

// The Unix stream socket at `caminho`.
std::unique_ptr<Transporte> transporte_socket(const fs::path& caminho);
// The Windows service under Wine on a named pipe of its own, when the variables of
// transporte_pipe.cpp name the Windows build's programs; else the socket <caixa>/s.sock.
std::unique_ptr<Transporte> transporte_escolhido(const Caixa& caixa);

class ServicoReal {
  public:
    // Started at once with `argumentos`, NUVRA_DORVI_PIPE set to the transport and NOTIFY_SOCKET
    // removed unless `ambiente` gives one; standard error goes to <caixa>/stderr.txt. `binario`
    // is for a copy, where the service must find the app beside itself.
    ServicoReal(const Caixa& caixa, const Transporte& transporte, Ambiente ambiente = {},
                std::vector<std::string> argumentos = {"--console"},
                const fs::path& binario = binario_servico());
    // Stops a running one and starts it again, waiting until it takes connections.
    void reiniciar();
    // Fails the test when the service takes no connection within ten seconds.
    void esperar_pronto() const;
    pid_t pid() const { return processo_.pid(); }
    void sinal(int s) const { processo_.sinal(s); }
    // The exit status as waitpid reports it.
    int esperar() { return processo_.esperar(); }
    fs::path saida_erro() const { return caixa_ / "stderr.txt"; }

  private:
    const Caixa& caixa_;
    const Transporte& transporte_;
    Ambiente ambiente_;
    std::vector<std::string> argumentos_;
    Processo processo_;
};

}  // namespace nuvra::teste
