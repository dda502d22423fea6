// What every system shares of the file module: moving a file's bytes from one owner to the
// next; each system frees them its own way.
#include "plataforma/arquivo.h"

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

}  // namespace nuvra::plataforma
