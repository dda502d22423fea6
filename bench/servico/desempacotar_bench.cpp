// Unpacking a 1 GiB package: the service's path (read once, hash, unpack from memory, flush to
// disk before the version becomes current) against `unzip -q` of the same file followed by
// `sync`, in the same run; prints the times and the ratios (also against unzip alone, which
// leaves its files in memory).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "comum/sha256.h"
#include "servico/src/pacote.h"
#include "servico/src/versoes.h"

namespace fs = std::filesystem;

namespace {

double segundos_desde(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// 64 files of 20 MiB: 16 MiB that do not compress and 4 MiB of text, about 1 GiB packed.
fs::path fazer_pacote(const fs::path& pasta) {
    const auto pacote = pasta / "pacote.zip";
    if (fs::exists(pacote)) return pacote;
    const auto fonte = pasta / "fonte";
    fs::create_directories(fonte / "bin");
    std::mt19937_64 rng(42);
    std::string bloco(20 << 20, '\0');
    for (int i = 0; i < 64; ++i) {
        for (std::size_t k = 0; k < (16u << 20); k += 8) {
            const auto v = rng();
            std::memcpy(bloco.data() + k, &v, 8);
        }
        for (std::size_t k = 16u << 20; k < bloco.size(); ++k)
            bloco[k] = "lorem ipsum dolor sit amet, consectetur\n"[k % 40];
        std::ofstream(fonte / ("dados" + std::to_string(i) + ".bin"), std::ios::binary)
            .write(bloco.data(), static_cast<std::streamsize>(bloco.size()));
    }
    std::ofstream(fonte / "bin" / "app") << "app";
    const std::string cmd =
        "cd '" + fonte.string() + "' && zip -q -1 -r '" + pacote.string() + "' .";
    if (std::system(cmd.c_str()) != 0) std::exit(1);
    fs::remove_all(fonte);
    return pacote;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path pasta = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "nuvra-bench";
    fs::create_directories(pasta);
    const auto pacote = fazer_pacote(pasta);
    std::printf("pacote: %.1f MiB\n", static_cast<double>(fs::file_size(pacote)) / (1 << 20));
    const auto destino_unzip = pasta / "unzip", programas = pasta / "programas";
    double melhor_unzip = 1e9, melhor_unzip_sync = 1e9, melhor_nosso = 1e9,
           melhor_so_desempacotar = 1e9;
    for (int rodada = 0; rodada < 3; ++rodada) {
        fs::remove_all(destino_unzip);
        auto t = std::chrono::steady_clock::now();
        const std::string cmd =
            "unzip -q -o '" + pacote.string() + "' -d '" + destino_unzip.string() + "'";
        if (std::system(cmd.c_str()) != 0) return 1;
        melhor_unzip = std::min(melhor_unzip, segundos_desde(t));
        if (std::system("sync") != 0) return 1;
        melhor_unzip_sync = std::min(melhor_unzip_sync, segundos_desde(t));
        fs::remove_all(destino_unzip);
        if (std::system("sync") != 0) return 1;

        fs::remove_all(programas);
        t = std::chrono::steady_clock::now();
        auto bytes = nuvra::servico::ler_arquivo(pacote);
        if (!bytes) return 1;
        const auto digest = nuvra::sha256_hex(bytes->vista());
        const auto t_desempacotar = std::chrono::steady_clock::now();
        nuvra::AppCatalogo entrada;
        entrada.id = "bench";
        entrada.versao = "1.0";
        entrada.exe = "bin/app";
        auto r = nuvra::servico::instalar_pacote(programas, entrada, bytes->vista());
        if (!r) {
            std::fprintf(stderr, "%s\n", r.error().c_str());
            return 1;
        }
        melhor_so_desempacotar = std::min(melhor_so_desempacotar, segundos_desde(t_desempacotar));
        melhor_nosso = std::min(melhor_nosso, segundos_desde(t));
        std::printf("rodada %d: digest %.8s…\n", rodada, digest.c_str());
        fs::remove_all(programas);
        if (std::system("sync") != 0) return 1;
    }
    std::printf("unzip -q: %.2f s; unzip -q + sync: %.2f s\n", melhor_unzip, melhor_unzip_sync);
    std::printf(
        "serviço (ler + sha256 + desempacotar + gravar no disco): %.2f s  razão %.2f "
        "(contra unzip sem sync %.2f)\n",
        melhor_nosso, melhor_unzip_sync / melhor_nosso, melhor_unzip / melhor_nosso);
    std::printf("serviço (só desempacotar da memória): %.2f s  razão %.2f\n",
                melhor_so_desempacotar, melhor_unzip_sync / melhor_so_desempacotar);
    return 0;
}
