// The flush of a small install, on a quiet file system and while other programs hold unwritten
// data on it: the service's install of a two-file package (read, SHA-256, unpack, flush, rename,
// record) against `unzip -q` of the same file followed by `sync` of the files and the folder it
// wrote, which flushes only those. The sides take turns going first; each round gives a ratio
// (the reference's time over ours) per case:
//   bench_servico_assentar [pasta] [rodadas] [MiB of other programs' data]
// The folder must lie on a disk file system (not tmpfs), the same for both sides.
#include <fcntl.h>
#include <unistd.h>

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

// Another program's writing, left in memory: written and closed, never flushed.
void sujar(const fs::path& arquivo, std::size_t mib) {
    const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::exit(1);
    std::string bloco(1u << 20, 'x');
    for (std::size_t i = 0; i < mib; ++i) {
        bloco[i % bloco.size()] = static_cast<char>(i);
        if (::write(fd, bloco.data(), bloco.size()) != static_cast<ssize_t>(bloco.size()))
            std::exit(1);
    }
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path pasta =
        argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "nuvra-bench-assentar";
    const int rodadas = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::size_t sujeira_mib = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1536;
    fs::create_directories(pasta / "fonte" / "bin");
    {
        std::string dados(200'000, 'd');
        std::FILE* f = std::fopen((pasta / "fonte" / "bin" / "app").c_str(), "wb");
        std::fwrite(dados.data(), 1, dados.size(), f);
        std::fclose(f);
        f = std::fopen((pasta / "fonte" / "leia.txt").c_str(), "wb");
        std::fputs("leia\n", f);
        std::fclose(f);
    }
    const auto pacote = pasta / "pacote.zip";
    rodar("rm -f " + aspas(pacote) + " && cd " + aspas(pasta / "fonte") + " && zip -q -r " +
          aspas(pacote) + " .");
    const auto destino = pasta / "destino", programas = pasta / "programas";
    const auto sujeira = pasta / "sujeira";
    const std::string referencia = "unzip -q -o " + aspas(pacote) + " -d " + aspas(destino) +
                                   " && sync " + aspas(destino / "bin" / "app") + " " +
                                   aspas(destino / "leia.txt") + " " + aspas(destino / "bin") +
                                   " " + aspas(destino);

    struct Caso {
        const char* nome;
        std::size_t sujeira_mib;
        std::vector<double> nosso, dela;
    };
    std::vector<Caso> casos = {{"limpo", 0, {}, {}}, {"com outros dados", sujeira_mib, {}, {}}};
    std::printf("outros dados: %zu MiB, %d rodadas\n", sujeira_mib, rodadas);
    for (int rodada = 0; rodada < rodadas; ++rodada) {
        for (auto& c : casos) {
            for (int k = 0; k < 2; ++k) {
                const bool servico = (k + rodada) % 2 == 0;
                fs::remove_all(destino);
                fs::remove_all(programas);
                fs::remove(sujeira);
                rodar("sync -f " + aspas(pasta));
                if (c.sujeira_mib > 0) sujar(sujeira, c.sujeira_mib);
                const auto t = std::chrono::steady_clock::now();
                if (servico) {
                    nuvra::Sha256 sha;
                    auto bytes = nuvra::servico::ler_arquivo(
                        pacote, [&](std::string_view p) { sha.acrescentar(p); });
                    if (!bytes) return 1;
                    nuvra::AppCatalogo entrada;
                    entrada.id = "bench";
                    entrada.versao = "1.0";
                    entrada.exe = "bin/app";
                    auto r = nuvra::servico::instalar_pacote(programas, entrada, bytes->vista());
                    if (!r || sha.hex().empty()) {
                        std::fprintf(stderr, "%s\n", r ? "digest" : r.error().c_str());
                        return 1;
                    }
                    c.nosso.push_back(segundos_desde(t));
                } else {
                    rodar(referencia);
                    c.dela.push_back(segundos_desde(t));
                }
            }
        }
        std::printf("rodada %d:", rodada);
        for (const auto& c : casos)
            std::printf("  %s: serviço %.3f s, referência %.3f s", c.nome, c.nosso.back(),
                        c.dela.back());
        std::printf("\n");
    }
    fs::remove(sujeira);
    fs::remove_all(destino);
    fs::remove_all(programas);

    std::printf("\nrazão = tempo da referência / tempo do serviço (maior é melhor)\n");
    for (const auto& c : casos) {
        std::vector<double> razoes;
        for (std::size_t r = 0; r < c.nosso.size(); ++r)
            razoes.push_back(c.dela[r] / c.nosso[r]);
        std::printf("%-17s mínima %.2f  mediana %.2f  (serviço %.3f s, referência %.3f s)\n",
                    c.nome, *std::ranges::min_element(razoes), mediana(razoes), mediana(c.nosso),
                    mediana(c.dela));
    }
    return 0;
}
