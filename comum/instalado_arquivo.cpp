#include "base/texto.h"
#include "comum/arquivo_texto.h"
#include "comum/instalado.h"

namespace nuvra {

std::optional<std::string> texto_atual_json_da_pasta(const std::filesystem::path& pasta_programa) {
    auto texto = ler_texto_arquivo(pasta_programa / "atual.json");
    if (!texto || !utf8_valido(*texto)) return std::nullopt;
    return texto;
}

std::optional<Instalado> registro_atual(const std::filesystem::path& pasta_programa) {
    const auto texto = texto_atual_json_da_pasta(pasta_programa);
    if (!texto) return std::nullopt;
    auto registro = instalado_de_texto(*texto);
    if (!registro) return std::nullopt;
    return std::move(*registro);
}

}  // namespace nuvra
