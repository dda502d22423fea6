// The manifest reader on arbitrary bytes: it never crashes, what it accepts obeys the rules, and
// the reading in place gives the same entries and texts as the copying one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "comum/catalogo.h"
#include "comum/regras.h"

namespace {

bool iguais(const nuvra::AppCatalogo& a, const nuvra::VistaApp& b) {
    return a.id == b.id && a.nome == b.nome && a.descricao == b.descricao &&
           std::memcmp(&a.matiz, &b.matiz, sizeof a.matiz) == 0 && a.versao == b.versao &&
           a.url == b.url && a.sha256 == b.sha256 && a.tamanho == b.tamanho && a.exe == b.exe &&
           a.notas == b.notas;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
    const auto apps = nuvra::ler_manifesto(texto);
    const auto no_lugar = nuvra::ler_manifesto_no_lugar(texto);
    if (apps.has_value() != no_lugar.has_value()) std::abort();
    if (apps) {
        if (apps->size() != no_lugar->apps.size()) std::abort();
        for (std::size_t i = 0; i < apps->size(); ++i) {
            const auto& app = (*apps)[i];
            if (!nuvra::id_valido(app.id) || !nuvra::versao_valida(app.versao) ||
                !nuvra::exe_valido(app.exe) || !iguais(app, no_lugar->apps[i]))
                std::abort();
        }
    } else if ((apps.error() != nuvra::texto_formato_inesperado &&
                apps.error() != nuvra::texto_dados_invalidos) ||
               apps.error() != no_lugar.error()) {
        std::abort();
    }
    return 0;
}
