// One element of the answer of `catalogo`.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "comum/catalogo.h"
#include "comum/instalado.h"

namespace nuvra::dorvi {

// The shortest decimal that reads back as the same float, whole numbers with ".0";
// null when not finite.
nlohmann::ordered_json matiz_json(float matiz);
// The entry's ten fields, then `instalado` and `atualizar`, in this order.
nlohmann::ordered_json item_catalogo(const AppCatalogo& app,
                                     const std::optional<Instalado>& instalado);

}  // namespace nuvra::dorvi
