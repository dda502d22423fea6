// Replays every seed file given (or every file in a given folder), then mutates the seeds for -n
// rounds, calling the target each time. The mutations follow a random seed that is printed and
// set with -s, so a run can be repeated. A crash or sanitizer report fails the run; the input
// that caused it is written to ./falha-<target> by the signal handler.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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
std::string arquivo_falha;

// Only async-signal-safe calls: keep the input that crashed, then die by the same signal.
void ao_falhar(int sinal) {
    if (atual != nullptr) {
        const int fd = ::open(arquivo_falha.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            [[maybe_unused]] auto n = ::write(fd, atual->data(), atual->size());
            ::close(fd);
            constexpr char aviso[] = "entrada da falha salva em ";
            n = ::write(STDERR_FILENO, aviso, sizeof aviso - 1);
            n = ::write(STDERR_FILENO, arquivo_falha.data(), arquivo_falha.size());
            n = ::write(STDERR_FILENO, "\n", 1);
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
    // The ZIP records' signatures, and a size or offset that overflows.
    static const char* pecas_zip[] = {"PK\x03\x04", "PK\x01\x02", "PK\x05\x06", "PK\x07\x08",
                                      "\xff\xff\xff\xff"};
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
                if (rng() % 2)
                    s.insert(pos, pecas[rng() % std::size(pecas)]);
                else
                    s.insert(pos, pecas_zip[rng() % std::size(pecas_zip)]);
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

// The sanitizers end the process with exit() after a report, which no signal handler sees;
// aborting instead lets the handler above keep the input.
extern "C" const char* __asan_default_options() {
    return "abort_on_error=1";
}
extern "C" const char* __ubsan_default_options() {
    return "abort_on_error=1:print_stacktrace=1";
}

int main(int argc, char** argv) {
    arquivo_falha = "falha-" + std::filesystem::path(argv[0]).filename().string();
    for (int sinal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        std::signal(sinal, ao_falhar);
    long rodadas = 0;
    std::uint64_t semente_aleatoria = 20261216;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-n" && i + 1 < argc) {
            rodadas = std::strtol(argv[++i], nullptr, 10);
        } else if (a == "-s" && i + 1 < argc) {
            semente_aleatoria = std::strtoull(argv[++i], nullptr, 10);
        } else if (std::filesystem::is_directory(a)) {
            // In name order, so a seed repeats the same run on any file system.
            std::vector<std::filesystem::path> nomes;
            for (const auto& e : std::filesystem::directory_iterator(a))
                if (e.is_regular_file()) nomes.push_back(e.path());
            std::ranges::sort(nomes);
            for (const auto& p : nomes)
                ler_semente(p);
        } else {
            ler_semente(a);
        }
    }
    if (sementes.empty()) sementes.emplace_back();
    std::printf("semente aleatória %llu (repita com -s %llu)\n",
                static_cast<unsigned long long>(semente_aleatoria),
                static_cast<unsigned long long>(semente_aleatoria));
    std::fflush(stdout);
    for (const auto& s : sementes)
        rodar(s);
    std::mt19937_64 rng(semente_aleatoria);
    for (long r = 0; r < rodadas; ++r)
        rodar(mutar(rng, sementes[rng() % sementes.size()]));
    std::printf("%zu sementes, %ld mutações: ok\n", sementes.size(), rodadas);
    return 0;
}
