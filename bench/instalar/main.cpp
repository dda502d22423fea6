// Times the app's install road (download from the stand-in on loopback, digest, hand-off to the
// real service, unpacking) against `curl -o` + `openssl dgst -sha256` + `unzip -q` on the same
// package (the mixed one of bench/pacote_misto), in rounds that alternate which side goes first.
// Both sides end with their files on disk and the downloaded package removed. Prints the min and
// median of the per-round ratio and the app's peak memory during the road.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "dorvi/src/catalogo_servidor.h"
#include "dorvi/src/estado.h"
#include "dorvi/src/instalacao.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace nuvra;
using namespace nuvra::dorvi;

namespace {

class AppSilencioso : public Aplicativo {
  public:
    void emitir(std::string_view, nlohmann::ordered_json) override {}
    void mostrar_janela() override {}
    void encerrar(int) override {}
    Resultado<void> abrir_url(const std::string&) override { return {}; }
    void no_principal(std::function<void()> t) override { t(); }
    Estado& estado() override { return estado_; }

  private:
    Estado estado_;
};

pid_t iniciar(std::vector<std::string> args, int saida) {
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    if (saida >= 0) posix_spawn_file_actions_adddup2(&acoes, saida, STDOUT_FILENO);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), environ) != 0) {
        std::cerr << "não iniciou: " << args[0] << "\n";
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&acoes);
    return pid;
}

void rodar(const std::string& comando) {
    if (std::system(comando.c_str()) != 0) {
        std::cerr << "falhou: " << comando << "\n";
        std::exit(1);
    }
}

double segundos_desde(std::chrono::steady_clock::time_point inicio) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

double mediana(std::vector<double> v) {
    std::ranges::sort(v);
    const auto n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

long pico_kib() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    const int rodadas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const fs::path cache = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "nuvra-bench";
    const fs::path raiz =
        fs::temp_directory_path() / ("bench-instalar-" + std::to_string(getpid()));
    const fs::path site = raiz / "site", pacote = site / "pacotes" / "grande.zip";
    fs::create_directories(site / "pacotes");
    fs::create_directories(raiz / "tmp");
    fs::create_directories(cache);

    std::cout << "preparando o pacote misto...\n";
    const fs::path misto = cache / "pacote-misto.zip";
    rodar(std::string(PACOTE_MISTO) + " '" + misto.string() + "'");
    std::error_code ec;
    fs::create_hard_link(misto, pacote, ec);
    if (ec) fs::copy_file(misto, pacote);
    // Through the tool, so this process's peak memory stays that of the road alone.
    std::string sha(64, '\0');
    {
        FILE* f = popen(("sha256sum '" + pacote.string() + "'").c_str(), "r");
        if (f == nullptr || std::fread(sha.data(), 1, sha.size(), f) != sha.size()) return 1;
        pclose(f);
    }
    const auto tamanho = fs::file_size(pacote);

    // The stand-in, on a free port it prints.
    int canal[2];
    if (pipe(canal) != 0) return 1;
    const pid_t servidor = iniciar({SERVIDOR_DEV, "--dados", site.string()}, canal[1]);
    close(canal[1]);
    std::string porta;
    for (char c; read(canal[0], &c, 1) == 1 && c != '\n';)
        porta += c;
    const std::string endereco = "http://127.0.0.1:" + porta;
    const std::string manifesto = nlohmann::json{
        {"apps",
         {{{"id", "grande"},
           {"nome", "Grande"},
           {"versao", "1.0"},
           {"url", endereco + "/pacotes/grande.zip"},
           {"sha256", sha},
           {"tamanho", tamanho},
           {"exe", "bin/app"}}}}}.dump();
    std::ofstream(site / "catalogo.json") << manifesto;

    // The real service in console mode, inside the sandbox.
    const fs::path socket = raiz / "servico.sock", programas = raiz / "programas";
    setenv("NUVRA_DORVI_PIPE", socket.c_str(), 1);
    setenv("NUVRA_SERVICO_RAIZ", programas.c_str(), 1);
    setenv("ProgramData", (raiz / "dados-servico").c_str(), 1);
    setenv("NUVRA_DORVI_SERVIDOR", endereco.c_str(), 1);
    setenv("TMPDIR", (raiz / "tmp").c_str(), 1);
    unsetenv("NOTIFY_SOCKET");
    const pid_t servico = iniciar({SERVICO, "--console"}, -1);
    for (int i = 0; i < 200 && !fs::exists(socket); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    auto encerrar = [&] {
        kill(servidor, SIGTERM);
        kill(servico, SIGTERM);
        waitpid(servidor, nullptr, 0);
        waitpid(servico, nullptr, 0);
        fs::remove_all(raiz);
    };
    AppSilencioso app;
    auto catalogo = buscar_catalogo();
    if (!catalogo) {
        std::cerr << "catálogo: " << catalogo.error() << "\n";
        encerrar();
        return 1;
    }
    const auto apps = guardar_catalogo(app.estado(), std::move(*catalogo));

    const fs::path copia = raiz / "ref.zip", pasta_ref = raiz / "ref";
    const std::string assentar = " && sync -f '" + raiz.string() + "'";
    // The reference's road, like the app's: download, digest, unpack, the package removed, the
    // files flushed to disk (the service flushes its own before it answers).
    const std::string referencia = "curl -s -o '" + copia.string() + "' " + endereco +
                                   "/pacotes/grande.zip && openssl dgst -sha256 '" +
                                   copia.string() + "' >/dev/null && unzip -q '" + copia.string() +
                                   "' -d '" + pasta_ref.string() + "' && rm '" + copia.string() +
                                   "'" + assentar;
    const long pico_antes = pico_kib();
    std::vector<double> t_app, t_ref, razoes;
    for (int rodada = 0; rodada < rodadas; ++rodada) {
        double app_s = 0, ref_s = 0;
        for (int lado = 0; lado < 2; ++lado) {
            fs::remove_all(programas);
            fs::remove_all(pasta_ref);
            rodar("sync -f '" + raiz.string() + "'");
            const auto inicio = std::chrono::steady_clock::now();
            if ((lado + rodada) % 2 == 0) {
                auto instalado = baixar_e_instalar(app, apps.at(0));
                app_s = segundos_desde(inicio);
                if (!instalado) {
                    std::cerr << "instalar: " << instalado.error() << "\n";
                    encerrar();
                    return 1;
                }
            } else {
                rodar(referencia);
                ref_s = segundos_desde(inicio);
            }
        }
        t_app.push_back(app_s);
        t_ref.push_back(ref_s);
        razoes.push_back(app_s / ref_s);
        std::printf("rodada %d: app %.2f s, referência %.2f s, razão %.2f\n", rodada, app_s, ref_s,
                    razoes.back());
    }
    const long pico_depois = pico_kib();
    encerrar();

    std::printf("pacote: %.1f MiB, %d rodadas\n", static_cast<double>(tamanho) / (1 << 20),
                rodadas);
    std::printf("app (baixar, conferir, serviço, desempacotar): mediana %.2f s\n", mediana(t_app));
    std::printf("referência (curl -o + openssl dgst + unzip -q, + sync): mediana %.2f s\n",
                mediana(t_ref));
    std::printf("razão app/referência (menor é melhor): mínima %.2f  mediana %.2f\n",
                *std::ranges::min_element(razoes), mediana(razoes));
    std::printf("pico de memória do app: %.1f MiB (antes do download: %.1f MiB)\n",
                static_cast<double>(pico_depois) / 1024, static_cast<double>(pico_antes) / 1024);
    return 0;
}
