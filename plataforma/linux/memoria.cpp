#include "plataforma/memoria.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace nuvra::plataforma {

namespace {

// Fresh memory is costly to touch page by page here; regions aligned to the huge-page size
// and marked for huge pages take one fault per 2 MiB instead of one per 4 KiB.
constexpr std::size_t pagina_grande = 2u << 20;

void* mapear_alinhado(std::size_t tamanho) {
    const std::size_t total = tamanho + pagina_grande;
    void* bruto = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (bruto == MAP_FAILED) return MAP_FAILED;
    auto* inicio = static_cast<char*>(bruto);
    const auto endereco = reinterpret_cast<std::uintptr_t>(inicio);
    auto* alinhado = inicio + (pagina_grande - endereco % pagina_grande) % pagina_grande;
    if (alinhado > inicio) munmap(inicio, static_cast<std::size_t>(alinhado - inicio));
    const auto sobra = static_cast<std::size_t>(inicio + total - (alinhado + tamanho));
    if (sobra > 0) munmap(alinhado + tamanho, sobra);
    madvise(alinhado, tamanho, MADV_HUGEPAGE);
    return alinhado;
}

}  // namespace

MemoriaCrescente::~MemoriaCrescente() {
    if (base_ != nullptr) munmap(base_, capacidade_);
}

Resultado<void> MemoriaCrescente::reservar(std::size_t capacidade) {
    if (capacidade <= capacidade_) return {};
    if (capacidade > SIZE_MAX - 2 * pagina_grande) return falha(texto_erro_sistema(ENOMEM));
    capacidade = (capacidade + pagina_grande - 1) / pagina_grande * pagina_grande;
    void* nova = mapear_alinhado(capacidade);
    if (nova == MAP_FAILED) return falha(texto_erro_sistema(errno));
    // The pages already written move into the head of the new region without being copied.
    if (base_ != nullptr && mremap(base_, capacidade_, capacidade_, MREMAP_MAYMOVE | MREMAP_FIXED,
                                   nova) == MAP_FAILED) {
        const int erro = errno;
        munmap(nova, capacidade);
        return falha(texto_erro_sistema(erro));
    }
    base_ = static_cast<char*>(nova);
    capacidade_ = capacidade;
    return {};
}

Resultado<void> MemoriaCrescente::acrescentar(std::string_view bytes) {
    if (bytes.size() > capacidade_ - tamanho_) {
        if (bytes.size() > SIZE_MAX - tamanho_) return falha(texto_erro_sistema(ENOMEM));
        const std::size_t preciso = tamanho_ + bytes.size();
        const std::size_t dobro = capacidade_ > SIZE_MAX / 2 ? SIZE_MAX : capacidade_ * 2;
        if (auto r = reservar(std::max(preciso, dobro)); !r) return r;
    }
    if (!bytes.empty()) std::memcpy(base_ + tamanho_, bytes.data(), bytes.size());
    tamanho_ += bytes.size();
    return {};
}

}  // namespace nuvra::plataforma
