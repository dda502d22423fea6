#include "servico/src/registro.h"

#include <system_error>

#include "plataforma/arquivo.h"
#include "plataforma/disco.h"

namespace nuvra::servico {

namespace {

Resultado<void> escrever_temporario(const std::filesystem::path& temporario,
                                    const Instalado& registro) {
    // The app reads the record as the signed-in user.
    auto arquivo = plataforma::ArquivoNovo::criar(temporario, 0644);
    if (!arquivo) return std::unexpected(arquivo.error());
    if (auto r = arquivo->escrever(texto_atual_json(registro)); !r) return r;
    if (auto r = arquivo->assentar(); !r) return r;
    return arquivo->fechar();
}

}  // namespace

Resultado<void> gravar_instalado(const std::filesystem::path& pasta_programa,
                                 const Instalado& registro) {
    const auto temporario = pasta_programa / "atual.json.tmp";
    auto gravado = escrever_temporario(temporario, registro);
    std::error_code ec;
    if (gravado) std::filesystem::rename(temporario, pasta_programa / "atual.json", ec);
    if (!gravado || ec) {
        // Nothing half-written stays behind (on a full disk it would keep the disk full); a
        // link at the name goes itself, never what it points to.
        (void)plataforma::remover_arvore(temporario);
        return falha(gravado ? texto_erro_sistema(ec) : gravado.error());
    }
    // The new record is current from here on: a failure to flush the folder cannot undo that.
    (void)plataforma::assentar_entradas(pasta_programa);
    return {};
}

}  // namespace nuvra::servico
