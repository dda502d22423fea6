#include "plataforma/memoria.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace nuvra::plataforma {

// Anonymous mappings are moved by mremap without copying their pages, so growth never holds
// two copies of a large package at once.
MemoriaCrescente::~MemoriaCrescente() {
    if (base_ != nullptr) munmap(base_, capacidade_);
}

Resultado<void> MemoriaCrescente::reservar(std::size_t capacidade) {
    if (capacidade <= capacidade_) return {};
    const auto pagina = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    if (capacidade > SIZE_MAX - pagina) return falha(texto_erro_sistema(ENOMEM));
    capacidade = (capacidade + pagina - 1) / pagina * pagina;
    void* nova = base_ == nullptr ? mmap(nullptr, capacidade, PROT_READ | PROT_WRITE,
                                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                  : mremap(base_, capacidade_, capacidade, MREMAP_MAYMOVE);
    if (nova == MAP_FAILED) return falha(texto_erro_sistema(errno));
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
