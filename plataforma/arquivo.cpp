// What every system shares of the file module: moving a file's bytes from one owner to the
// next (each system frees them its own way), and Windows' device names, which the service
// refuses in packages on every system.
#include "plataforma/arquivo.h"

#include <algorithm>
#include <utility>

namespace nuvra::plataforma {

Bytes::Bytes(Bytes&& outro) noexcept
    : dados_(std::exchange(outro.dados_, nullptr)),
      tamanho_(std::exchange(outro.tamanho_, 0)),
      reservado_(std::exchange(outro.reservado_, 0)) {}

Bytes& Bytes::operator=(Bytes&& outro) noexcept {
    if (this != &outro) {
        this->~Bytes();
        dados_ = std::exchange(outro.dados_, nullptr);
        tamanho_ = std::exchange(outro.tamanho_, 0);
        reservado_ = std::exchange(outro.reservado_, 0);
    }
    return *this;
}

namespace {

char maiuscula_ascii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool igual_sem_caixa(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, maiuscula_ascii, maiuscula_ascii);
}

}  // namespace

bool dispositivo_do_windows(std::string_view parte) {
    auto base = parte.substr(0, parte.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    for (const std::string_view d : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (igual_sem_caixa(base, d)) return true;
    if (base.size() < 4 ||
        !(igual_sem_caixa(base.substr(0, 3), "COM") || igual_sem_caixa(base.substr(0, 3), "LPT")))
        return false;
    const auto numero = base.substr(3);
    // The digits 0 to 9, and the superscripts ¹ ² ³ in UTF-8.
    if (numero.size() == 1) return numero[0] >= '0' && numero[0] <= '9';
    return numero == "\xC2\xB9" || numero == "\xC2\xB2" || numero == "\xC2\xB3";
}

}  // namespace nuvra::plataforma
