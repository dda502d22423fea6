// The Windows form: one large reserved address range, committed as the buffer grows, so what it
// holds never moves.
#include "plataforma/memoria.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace nuvra::plataforma {

namespace {

// Address space costs nothing until committed; packages stay far below this.
constexpr std::size_t faixa_reservada = std::size_t{64} << 30;
constexpr std::size_t passo = std::size_t{2} << 20;

}  // namespace

MemoriaCrescente::~MemoriaCrescente() {
    if (base_ != nullptr) VirtualFree(base_, 0, MEM_RELEASE);
}

Resultado<void> MemoriaCrescente::reservar(std::size_t capacidade) {
    if (capacidade <= capacidade_) return {};
    if (capacidade > faixa_reservada) return falha(texto_erro_sistema(ERROR_NOT_ENOUGH_MEMORY));
    capacidade = std::min((capacidade + passo - 1) / passo * passo, faixa_reservada);
    if (base_ == nullptr) {
        void* faixa = VirtualAlloc(nullptr, faixa_reservada, MEM_RESERVE, PAGE_NOACCESS);
        if (faixa == nullptr) return falha(texto_erro_sistema(static_cast<int>(GetLastError())));
        base_ = static_cast<char*>(faixa);
    }
    if (VirtualAlloc(base_ + capacidade_, capacidade - capacidade_, MEM_COMMIT, PAGE_READWRITE) ==
        nullptr)
        return falha(texto_erro_sistema(static_cast<int>(GetLastError())));
    capacidade_ = capacidade;
    return {};
}

Resultado<void> MemoriaCrescente::acrescentar(std::string_view bytes) {
    if (bytes.size() > capacidade_ - tamanho_) {
        if (bytes.size() > SIZE_MAX - tamanho_)
            return falha(texto_erro_sistema(ERROR_NOT_ENOUGH_MEMORY));
        const std::size_t preciso = tamanho_ + bytes.size();
        const std::size_t dobro = capacidade_ > SIZE_MAX / 2 ? SIZE_MAX : capacidade_ * 2;
        if (auto r = reservar(std::max(preciso, std::min(dobro, faixa_reservada))); !r) return r;
    }
    if (!bytes.empty()) std::memcpy(base_ + tamanho_, bytes.data(), bytes.size());
    tamanho_ += bytes.size();
    return {};
}

}  // namespace nuvra::plataforma
