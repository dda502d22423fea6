#include "plataforma/instalador.h"

namespace nuvra::plataforma {

namespace {

constexpr std::string_view chaves[] = {"windows-x86_64-nsis", "windows-x86_64"};

}  // namespace

std::span<const std::string_view> chaves_atualizacao() {
    return chaves;
}

// The setup program's silent switch.
std::vector<std::string> argumentos_instalador() {
    return {"/S"};
}

}  // namespace nuvra::plataforma
