#include "plataforma/instalador.h"

namespace nuvra::plataforma {

namespace {

constexpr std::string_view chaves[] = {"linux-x86_64-setup", "linux-x86_64"};

}  // namespace

std::span<const std::string_view> chaves_atualizacao() {
    return chaves;
}

// The Linux setup program asks nothing: it needs no switch to run unattended.
std::vector<std::string> argumentos_instalador() {
    return {};
}

}  // namespace nuvra::plataforma
