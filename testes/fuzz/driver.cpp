// Replays every seed file given (or every file in a given folder), then mutates the seeds with a
// fixed random seed for -n rounds, calling the target each time. A crash or sanitizer report
// fails the run; the input that caused it is written to ./falha-fuzz by the signal handler.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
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
const std::string* atual = nullptr;

// Only async-signal-safe calls: keep the input that crashed, then die by the same signal.
void ao_falhar(int sinal) {
    if (atual != nullptr) {
        const int fd = ::open("falha-fuzz", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            [[maybe_unused]] auto n = ::write(fd, atual->data(), atual->size());
            ::close(fd);
        }
    }
    std::signal(sinal, SIG_DFL);
    std::raise(sinal);
}

void rodar(const std::string& entrada) {
    atual = &entrada;
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(entrada.data()), entrada.size());
    atual = nullptr;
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
    for (int sinal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        std::signal(sinal, ao_falhar);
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
    for (const auto& s : sementes)
        rodar(s);
    std::mt19937_64 rng(20261216);
    for (long r = 0; r < rodadas; ++r)
        rodar(mutar(rng, sementes[rng() % sementes.size()]));
    std::printf("%zu sementes, %ld mutações: ok\n", sementes.size(), rodadas);
    return 0;
}
