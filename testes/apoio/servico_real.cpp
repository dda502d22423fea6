#include "testes/apoio/servico_real.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "plataforma/socket_local.h"
#include "testes/apoio/troca.h"

namespace nuvra::teste {

namespace {

class TransporteSocket : public Transporte {
  public:
    explicit TransporteSocket(fs::path caminho) : caminho_(std::move(caminho)) {}
    std::string endereco() const override { return caminho_.string(); }
    bool aceita() const override { return plataforma::conectar_local(caminho_).has_value(); }

    std::string trocar(std::string_view bytes) const override {
        return trocar_bytes(caminho_, bytes, true).value_or("<sem conexão>");
    }

  private:
    fs::path caminho_;
};

}  // namespace

fs::path binario_servico() {
    return NUVRA_SERVICO_EXE;
}

std::vector<std::string> Transporte::comando(const fs::path& binario,
                                             std::vector<std::string> argumentos, Ambiente&) const {
    argumentos.insert(argumentos.begin(), binario.string());
    return argumentos;
}

std::unique_ptr<Transporte> transporte_socket(const fs::path& caminho) {
    return std::make_unique<TransporteSocket>(caminho);
}

ServicoReal::ServicoReal(const Caixa& caixa, const Transporte& transporte, Ambiente ambiente,
                         std::vector<std::string> argumentos, const fs::path& binario)
    : caixa_(caixa),
      transporte_(transporte),
      ambiente_(std::move(ambiente)),
      argumentos_(std::move(argumentos)) {
    ambiente_.try_emplace("NOTIFY_SOCKET", std::nullopt);
    ambiente_["NUVRA_DORVI_PIPE"] = transporte_.endereco();
    argumentos_ = transporte_.comando(binario, std::move(argumentos_), ambiente_);
    processo_ = Processo(argumentos_, ambiente_, {.erros = saida_erro()});
}

void ServicoReal::reiniciar() {
    processo_.parar();
    processo_ = Processo(argumentos_, ambiente_, {.erros = saida_erro()});
    esperar_pronto();
}

void ServicoReal::esperar_pronto() const {
    for (int i = 0; i < 500; ++i) {
        if (transporte_.aceita()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "o serviço não abriu " << transporte_.endereco();
}

}  // namespace nuvra::teste
