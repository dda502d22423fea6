#include "dorvi/src/estado.h"

#include <algorithm>
#include <utility>

namespace nuvra::dorvi {

std::optional<std::vector<AppCatalogo>> Estado::catalogo() const {
    std::lock_guard trava(mutex_catalogo_);
    return catalogo_;
}

std::optional<AppCatalogo> Estado::entrada(std::string_view id) const {
    std::lock_guard trava(mutex_catalogo_);
    if (!catalogo_) return std::nullopt;
    auto it = std::ranges::find(*catalogo_, id, &AppCatalogo::id);
    if (it == catalogo_->end()) return std::nullopt;
    return *it;
}

void Estado::guardar_catalogo(std::vector<AppCatalogo> apps) {
    std::optional<std::vector<AppCatalogo>> novo(std::move(apps));
    {
        std::lock_guard trava(mutex_catalogo_);
        catalogo_.swap(novo);
    }
    // the previous list is freed here, outside the lock
}

bool Estado::comecar_instalacao(std::string_view id) {
    std::lock_guard trava(mutex_instalando_);
    if (std::ranges::find(instalando_, id) != instalando_.end()) return false;
    instalando_.emplace_back(id);
    return true;
}

void Estado::terminar_instalacao(std::string_view id) {
    std::lock_guard trava(mutex_instalando_);
    std::erase(instalando_, id);
}

bool Estado::instalando_vazio() const {
    std::lock_guard trava(mutex_instalando_);
    return instalando_.empty();
}

std::optional<ManifestoAssinado> Estado::manifesto() const {
    std::lock_guard trava(mutex_manifesto_);
    return manifesto_;
}

void Estado::guardar_manifesto(ManifestoAssinado manifesto) {
    std::optional<ManifestoAssinado> novo(std::move(manifesto));
    {
        std::lock_guard trava(mutex_manifesto_);
        manifesto_.swap(novo);
    }
}

}  // namespace nuvra::dorvi
