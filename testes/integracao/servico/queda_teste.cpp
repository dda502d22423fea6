// The service killed at random moments of installs: atual.json always reads, and names a version
// folder that holds its executable.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <random>
#include <thread>

#include "apoio.h"
#include "comum/instalado.h"
#include "plataforma/socket_local.h"

namespace nuvra::teste {
namespace {

// Three versions are used so that each round can switch the installed version or reinstall the
// current one. A kill can land in the middle of staging, replacing or recording, and after every
// kill the recorded state must still read.
TEST(Queda, MortoNoMeioDaInstalacaoDeixaEstadoCoerente) {
    ServicoNaCaixa s;
    std::vector<std::string> pedidos;
    for (const std::string v : {"1.0", "2.0", "3.0"}) {
        nlohmann::json entradas = nlohmann::json::array();
        // There are 150 entries of 40000 bytes each, about 6 MB per package, so one install lasts
        // long enough for kills to land inside it. The last entry is the executable, whose content
        // is the version text.
        for (int i = 0; i < 150; ++i)
            entradas.push_back({{"nome", "dados/" + std::to_string(i) + ".bin"},
                                {"dados", std::string(40000, static_cast<char>('a' + i % 26))}});
        entradas.push_back({{"nome", "bin/app-" + v}, {"dados", v}});
        const auto zip = zip_python(s.caixa / (v + ".zip"), {{"entradas", entradas}});
        const std::string m = manifesto({{"app", "App", v, sha256_arquivo(zip), "bin/app-" + v}});
        pedidos.push_back(nlohmann::json{{"op", "instalar"},
                                         {"manifesto", m},
                                         {"assinatura", assinar(m)},
                                         {"id", "app"},
                                         {"arquivo", zip.string()}}
                              .dump() +
                          "\n");
    }
    // How long one install takes here, to spread the kills over it.
    const auto inicio = std::chrono::steady_clock::now();
    // Timing the first install also leaves a recorded version before any kill, so the first round
    // already has an atual.json to check.
    ASSERT_NE(trocar(s.socket, pedidos[0]).find("\"ok\":true"), std::string::npos);
    const auto duracao = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - inicio);

    // The fixed seed repeats the same choice of requests and delays on every run.
    std::mt19937 rng(1216);
    for (int rodada = 0; rodada < 60; ++rodada) {
        auto c = conectar(s.socket);
        ASSERT_TRUE(c.has_value());
        ASSERT_TRUE(c->escrever(pedidos[rng() % pedidos.size()]));
        // The delay is drawn from 0 to 1.5 times the measured install, so some kills land after
        // the install has ended. For example, 20000 µs gives rng() % 30001. The +1 keeps the
        // modulus above zero when the install took under a microsecond.
        std::this_thread::sleep_for(
            std::chrono::microseconds(rng() % (duracao.count() * 3 / 2 + 1)));
        s.servico->sinal(SIGKILL);
        // The killed process is reaped before its files are read and before a new one takes the
        // socket.
        s.servico->esperar();

        const auto pasta = s.programas / "app";
        const std::string texto = ler_arquivo(pasta / "atual.json");
        const auto registro = instalado_de_texto(texto);
        ASSERT_TRUE(registro.has_value()) << rodada << ": " << texto;
        EXPECT_TRUE(fs::is_regular_file(pasta / registro->versao / registro->exe))
            << rodada << ": " << texto;
        s.iniciar();
    }
    // And the service goes on installing after all that.
    EXPECT_NE(trocar(s.socket, pedidos[1]).find("\"ok\":true"), std::string::npos);
}

}  // namespace
}  // namespace nuvra::teste
