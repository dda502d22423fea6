// The application's shared state: three parts, each behind its own lock. A lock is held only
// while a value is copied in or out, appended or removed, and never two at once.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comum/catalogo.h"

namespace nuvra::dorvi {

class Estado {
  public:
    // The last verified catalogue's apps, in catalogue order; none before the first.
    std::optional<std::vector<AppCatalogo>> catalogo() const;
    // A copy of the first stored entry whose id is exactly `id`.
    std::optional<AppCatalogo> entrada(std::string_view id) const;
    void guardar_catalogo(std::vector<AppCatalogo> apps);

    // Enters `id` among the installs under way; false when it is there already.
    bool comecar_instalacao(std::string_view id);
    void terminar_instalacao(std::string_view id);
    bool instalando_vazio() const;

    std::optional<ManifestoAssinado> manifesto() const;
    void guardar_manifesto(ManifestoAssinado manifesto);

  private:
    mutable std::mutex mutex_catalogo_;
    std::optional<std::vector<AppCatalogo>> catalogo_;
    mutable std::mutex mutex_instalando_;
    std::vector<std::string> instalando_;
    mutable std::mutex mutex_manifesto_;
    std::optional<ManifestoAssinado> manifesto_;
};

}  // namespace nuvra::dorvi
