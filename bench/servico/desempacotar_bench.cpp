// Unpacking the mixed 1 GiB package (bench/pacote_misto): the service's path (read once, hash,
// unpack from memory, flush to disk before the version becomes current) against `unzip -q`,
// `7zz x` and `bsdtar -xf` of the same file, each followed by a flush of the same file system.
// The sides take turns going first; each round gives a ratio per reference (its time over
// ours), and the minimum and median of those ratios are printed.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/sha256.h"
#include "bench/servico/medida.h"
#include "servico/src/pacote.h"
#include "servico/src/versoes.h"

namespace fs = std::filesystem;

namespace {

using namespace nuvra::bench;

struct Lado {
    std::string nome;
    std::vector<double> tempos;
};

}  // namespace

int main(int argc, char** argv) {
    const fs::path pasta = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "nuvra-bench";
    const int rodadas = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    fs::create_directories(pasta);
    const auto pacote = pasta / "pacote-misto.zip";
    rodar(std::string(PACOTE_MISTO) + " " + aspas(pacote));
    const auto tamanho = fs::file_size(pacote);
    std::printf("pacote: %.1f MiB, %d rodadas\n", static_cast<double>(tamanho) / (1 << 20),
                rodadas);
    const auto destino = pasta / "destino", programas = pasta / "programas";
    // `sync -f` flushes the file system that holds the folder, as the service's own flush does.
    const std::string assentar = " && sync -f " + aspas(pasta);
    std::vector<Lado> lados = {{"serviço"}, {"unzip -q"}, {"7zz x"}, {"bsdtar -xf"}};
    const std::vector<std::string> comandos = {
        "",
        "unzip -q -o " + aspas(pacote) + " -d " + aspas(destino),
        "7zz x -y -bd -bso0 -bsp0 " + aspas(pacote) + " -o" + aspas(destino),
        "mkdir -p " + aspas(destino) + " && bsdtar -xf " + aspas(pacote) + " -C " + aspas(destino),
    };
    long pico_kib = 0;
    for (int rodada = 0; rodada < rodadas; ++rodada) {
        for (std::size_t k = 0; k < lados.size(); ++k) {
            const std::size_t lado = (k + static_cast<std::size_t>(rodada)) % lados.size();
            fs::remove_all(destino);
            fs::remove_all(programas);
            rodar("sync -f " + aspas(pasta));
            const auto t = std::chrono::steady_clock::now();
            if (lado == 0) {
                nuvra::Sha256 sha;
                auto bytes = nuvra::servico::ler_arquivo(
                    pacote, [&](std::string_view p) { sha.acrescentar(p); });
                if (!bytes) return 1;
                const auto digest = sha.hex();
                nuvra::AppCatalogo entrada;
                entrada.id = "bench";
                entrada.versao = "1.0";
                entrada.exe = "bin/app";
                auto r = nuvra::servico::instalar_pacote(programas, entrada, bytes->vista());
                if (!r || digest.empty()) {
                    std::fprintf(stderr, "%s\n", r ? "digest" : r.error().c_str());
                    return 1;
                }
            } else {
                rodar(comandos[lado] + assentar);
            }
            lados[lado].tempos.push_back(segundos_desde(t));
            if (lado == 0) {
                rusage uso{};
                getrusage(RUSAGE_SELF, &uso);
                pico_kib = uso.ru_maxrss;
            }
        }
        std::printf("rodada %d:", rodada);
        for (const auto& l : lados)
            std::printf("  %s %.2f s", l.nome.c_str(), l.tempos.back());
        std::printf("\n");
    }
    fs::remove_all(destino);
    fs::remove_all(programas);

    const auto& nosso = lados[0].tempos;
    std::printf("\nrazão = tempo da referência / tempo do serviço (maior é melhor)\n");
    std::vector<double> contra_melhor(nosso.size(), 1e9);
    for (std::size_t l = 1; l < lados.size(); ++l) {
        std::vector<double> razoes;
        for (std::size_t r = 0; r < nosso.size(); ++r) {
            razoes.push_back(lados[l].tempos[r] / nosso[r]);
            contra_melhor[r] = std::min(contra_melhor[r], razoes.back());
        }
        std::printf("%-12s + sync: mínima %.2f  mediana %.2f  (mediana %.2f s)\n",
                    lados[l].nome.c_str(), *std::ranges::min_element(razoes), mediana(razoes),
                    mediana(lados[l].tempos));
    }
    std::printf("a mais rápida de cada rodada: mínima %.2f  mediana %.2f\n",
                *std::ranges::min_element(contra_melhor), mediana(contra_melhor));
    std::printf("serviço (ler + sha256 + desempacotar + assentar): mediana %.2f s\n",
                mediana(nosso));
    std::printf("pico de memória: %.1f MiB (pacote %.1f MiB)\n",
                static_cast<double>(pico_kib) / 1024, static_cast<double>(tamanho) / (1 << 20));
    return 0;
}
