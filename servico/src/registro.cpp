#include "servico/src/registro.h"

#include <system_error>

#include "plataforma/arquivo.h"
#include "plataforma/disco.h"

namespace nuvra::servico {

Resultado<void> gravar_instalado(const std::filesystem::path& pasta_programa,
                                 const Instalado& registro) {
    const auto temporario = pasta_programa / "atual.json.tmp";
    {
        // The app reads the record as the signed-in user.
        auto arquivo = plataforma::ArquivoNovo::criar(temporario, 0644);
        if (!arquivo) return std::unexpected(arquivo.error());
        if (auto r = arquivo->escrever(texto_atual_json(registro)); !r) return r;
        if (auto r = arquivo->assentar(); !r) return r;
        if (auto r = arquivo->fechar(); !r) return r;
    }
    std::error_code ec;
    std::filesystem::rename(temporario, pasta_programa / "atual.json", ec);
    if (ec) return falha(texto_erro_sistema(ec));
    // The new record is current from here on: a failure to flush the folder cannot undo that.
    (void)plataforma::assentar_entradas(pasta_programa);
    return {};
}

}  // namespace nuvra::servico
