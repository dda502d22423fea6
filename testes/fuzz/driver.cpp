// Replays every seed file given (or every file in a given folder), then mutates the seeds with a
// fixed random seed for -n rounds, calling the target each time. A crash or sanitizer report
// fails the run; the input that caused it is written to ./falha-fuzz first.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho);

namespace {

std::vector<std::string> sementes;

// Kept open for the whole run: truncating and closing the file for every input makes ext4
// write it back to disk each time, which turned a run of 20000 inputs into minutes.
std::ofstream registro;

void rodar(const std::string& entrada) {
    registro.seekp(0);
    registro.write(entrada.data(), static_cast<std::streamsize>(entrada.size()));
    registro.flush();
    std::filesystem::resize_file("falha-fuzz", entrada.size());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(entrada.data()), entrada.size());
}

void ler_semente(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    sementes.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::string mutar(std::mt19937_64& rng, std::string s) {
    static const char* pecas[] = {
        "{", "}",  "[",     "]",    "\"",           ",",    ":",  "\\", "\\u0000", "..",
        "/", "-0", "1e400", "null", "\xef\xbb\xbf", "\xff", "\n", " "};
    const int n = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < n; ++i) {
        const std::size_t pos = s.empty() ? 0 : rng() % (s.size() + 1);
        switch (rng() % 4) {
            case 0:
                if (!s.empty() && pos < s.size()) s[pos] = static_cast<char>(rng());
                break;
            case 1:
                if (pos < s.size()) s.erase(pos, 1 + rng() % 8);
                break;
            case 2:
                s.insert(pos, pecas[rng() % std::size(pecas)]);
                break;
            default:
                if (!sementes.empty()) {
                    const auto& o = sementes[rng() % sementes.size()];
                    if (!o.empty()) s.insert(pos, o.substr(rng() % o.size(), 1 + rng() % 32));
                }
        }
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    long rodadas = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-n" && i + 1 < argc) {
            rodadas = std::strtol(argv[++i], nullptr, 10);
        } else if (std::filesystem::is_directory(a)) {
            for (const auto& e : std::filesystem::directory_iterator(a))
                if (e.is_regular_file()) ler_semente(e.path());
        } else {
            ler_semente(a);
        }
    }
    if (sementes.empty()) sementes.emplace_back();
    registro.open("falha-fuzz", std::ios::binary | std::ios::trunc);
    for (const auto& s : sementes)
        rodar(s);
    std::mt19937_64 rng(20261216);
    for (long r = 0; r < rodadas; ++r)
        rodar(mutar(rng, sementes[rng() % sementes.size()]));
    registro.close();
    std::filesystem::remove("falha-fuzz");
    std::printf("%zu sementes, %ld mutações: ok\n", sementes.size(), rodadas);
    return 0;
}
