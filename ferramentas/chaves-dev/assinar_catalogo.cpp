// assinar_catalogo <seed-file> <manifest-file> [prefix]: prints the catalogue signature.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "comum/configuracao.h"
#include "ferramentas/chaves-dev/assinar.h"

namespace {

std::optional<std::string> ler(const char* caminho) {
    std::ifstream f(caminho, std::ios::binary);
    if (!f) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "uso: %s <semente> <manifesto> [prefixo]\n", argv[0]);
        return 2;
    }
    const auto semente = ler(argv[1]);
    const auto manifesto = ler(argv[2]);
    if (!semente || !manifesto) {
        std::fprintf(stderr, "não consegui ler %s\n", semente ? argv[2] : argv[1]);
        return 1;
    }
    const std::string prefixo = argc == 4 ? argv[3] : std::string(nuvra::config::prefixo_catalogo);
    const auto assinatura = nuvra::dev::assinar_catalogo(*semente, prefixo, *manifesto);
    if (!assinatura) {
        std::fprintf(stderr, "%s\n", assinatura.error().c_str());
        return 1;
    }
    std::printf("%s\n", assinatura->c_str());
    return 0;
}
