// A contiguous byte buffer that grows without copying what it holds.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/resultado.h"

namespace nuvra::plataforma {

class MemoriaCrescente {
  public:
    MemoriaCrescente() = default;
    MemoriaCrescente(const MemoriaCrescente&) = delete;
    MemoriaCrescente& operator=(const MemoriaCrescente&) = delete;
    ~MemoriaCrescente();

    // Makes room for at least `capacidade` bytes in all.
    [[nodiscard]] Resultado<void> reservar(std::size_t capacidade);
    // Appends, growing the room at least geometrically when it runs out.
    [[nodiscard]] Resultado<void> acrescentar(std::string_view bytes);

    std::string_view dados() const { return {base_, tamanho_}; }
    std::size_t tamanho() const { return tamanho_; }
    std::size_t capacidade() const { return capacidade_; }

  private:
    char* base_ = nullptr;
    std::size_t tamanho_ = 0;
    std::size_t capacidade_ = 0;
};

}  // namespace nuvra::plataforma
