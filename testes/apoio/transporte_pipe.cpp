// The second transport: the Windows build's service under Wine, reached through its named pipe
// by the programs' own pipe client, run under Wine for each exchange. The Windows build's test
// run names its programs:
//   NUVRA_TESTE_WINE            the build's Wine launcher (cmake/wine-executar.in)
//   NUVRA_TESTE_SERVICO_EXE     nuvra_dorvi_servico.exe
//   NUVRA_TESTE_TROCAR_PIPE     trocar_pipe.exe (testes/apoio/windows)
//   NUVRA_TESTE_COM_AMBIENTE    com_ambiente.exe (testes/apoio/windows)
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "testes/apoio/servico_real.h"

namespace nuvra::teste {

namespace {

std::string variavel(const char* nome) {
    const char* v = std::getenv(nome);
    return v ? v : "";
}

std::string no_wine(const fs::path& arquivo) {
    return teste::no_wine(fs::absolute(arquivo).string());
}

class TransportePipe : public Transporte {
  public:
    explicit TransportePipe(const Caixa& caixa) : caixa_(caixa) {
        static std::atomic<int> contador{0};
        pipe_ = "\\\\.\\pipe\\nuvra-teste-" + std::to_string(::getpid()) + "-" +
                std::to_string(++contador);
    }
    std::string endereco() const override { return pipe_; }
    bool aceita() const override {
        return rodar({wine_, trocar_pipe_, "--sondar", pipe_}).codigo == 0;
    }
    std::string trocar(std::string_view bytes) const override {
        const auto n = std::to_string(++trocas_);
        const fs::path entrada = caixa_ / ("troca-" + n + ".pedido");
        const fs::path saida = caixa_ / ("troca-" + n + ".resposta");
        gravar_arquivo(entrada, bytes);
        if (rodar({wine_, trocar_pipe_, pipe_, no_wine(entrada), no_wine(saida)}).codigo != 0)
            return "<sem conexão>";
        return ler_arquivo(saida);
    }
    bool encerra_envio() const override { return false; }
    std::string caminho(const fs::path& arquivo) const override { return no_wine(arquivo); }
    bool distingue_caixa() const override { return false; }
    // The Windows build's service stands for this build's. Wine sets ProgramData, ProgramFiles
    // and PATH itself in every process it starts from here: the launcher sets the service's
    // variables inside Wine, and ends the service with itself.
    std::vector<std::string> comando(const fs::path&, std::vector<std::string> argumentos,
                                     Ambiente& ambiente) const override {
        std::vector<std::string> c = {wine_, com_ambiente_};
        for (auto it = ambiente.begin(); it != ambiente.end();) {
            if (it->first == "NOTIFY_SOCKET") {
                ++it;
                continue;
            }
            if (it->second) c.push_back(it->first + "=" + traduzir(it->first, *it->second));
            it = ambiente.erase(it);
        }
        c.push_back("--");
        c.push_back(no_wine(servico_));
        c.insert(c.end(), argumentos.begin(), argumentos.end());
        return c;
    }

  private:
    // Folders go in Wine's form; the pipe's name as it is.
    std::string traduzir(const std::string& nome, const std::string& valor) const {
        return nome == "NUVRA_DORVI_PIPE" || valor.empty() ? valor : no_wine(valor);
    }

    const Caixa& caixa_;
    std::string pipe_;
    mutable int trocas_ = 0;
    std::string wine_ = variavel("NUVRA_TESTE_WINE");
    std::string trocar_pipe_ = no_wine(variavel("NUVRA_TESTE_TROCAR_PIPE"));
    std::string com_ambiente_ = no_wine(variavel("NUVRA_TESTE_COM_AMBIENTE"));
    std::string servico_ = variavel("NUVRA_TESTE_SERVICO_EXE");
};

}  // namespace

std::unique_ptr<Transporte> transporte_escolhido(const Caixa& caixa) {
    if (variavel("NUVRA_TESTE_SERVICO_EXE").empty()) return transporte_socket(caixa / "s.sock");
    return std::make_unique<TransportePipe>(caixa);
}

}  // namespace nuvra::teste
