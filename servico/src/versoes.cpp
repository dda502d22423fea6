#include "servico/src/versoes.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "base/sha256.h"
#include "comum/caminho_texto.h"
#include "comum/catalogo.h"
#include "comum/regras.h"
#include "plataforma/arquivo.h"
#include "plataforma/arquivo_cliente.h"
#include "servico/src/atalho.h"
#include "servico/src/pacote.h"
#include "servico/src/registro.h"

namespace nuvra::servico {

namespace {

// Only the entry asked for is kept; the others are let go before the package is read.
Resultado<AppCatalogo> entrada_do_catalogo(const Instalar& pedido) {
    auto catalogo = verificar_catalogo(mensagem_catalogo(pedido.manifesto), pedido.assinatura);
    if (!catalogo) return falha(std::move(catalogo.error()));
    const auto entrada = std::ranges::find(*catalogo, pedido.id, &AppCatalogo::id);
    if (entrada == catalogo->end()) return falha("Programa não está no catálogo.");
    return std::move(*entrada);
}

// Only such an id is joined to a path: on Windows "com1" would open the device, as the system.
bool id_de_pasta(std::string_view id) {
    return id_valido(id) && !plataforma::nome_de_dispositivo(id);
}

}  // namespace

Resultado<Instalado> instalar_programa(const Raizes& raizes, const Instalar& pedido,
                                       const plataforma::Peer& cliente) {
    const auto achada = entrada_do_catalogo(pedido);
    if (!achada) return falha(achada.error());
    const AppCatalogo& entrada = *achada;
    // A name the system cannot hold, or that is no path on a local disk, names no file.
    const auto caminho = caminho_de_texto(pedido.arquivo);
    if (!caminho || !plataforma::caminho_local_aceito(*caminho))
        return falha("Arquivo não encontrado.");
    Sha256 digest;
    // Opened with the client's rights: the service must not read for it what it may not.
    std::optional<Resultado<plataforma::Bytes>> lido;
    if (!plataforma::com_direitos_do_cliente(cliente, [&] {
            lido = ler_arquivo(*caminho, [&](std::string_view p) { digest.acrescentar(p); });
        }))
        return falha("Não consegui ler o arquivo.");
    auto& pacote = *lido;
    if (!pacote) return falha(pacote.error());
    if (!digest_confere(digest.hex(), entrada.sha256))
        return falha("O arquivo não confere com o catálogo. Nada foi instalado.");
    auto registro = instalar_pacote(raizes.programas, entrada, pacote->vista());
    if (!registro) return falha(registro.error());
    criar_atalho(raizes, entrada.id, entrada.nome);
    return registro;
}

Resultado<Instalado> voltar_versao(const Raizes& raizes, const std::string& id) {
    if (!id_de_pasta(id)) return falha("Programa inválido.");
    const auto pasta = pasta_programa(raizes.programas, id);
    const auto texto = texto_atual_json_da_pasta(pasta);
    if (!texto) return falha("Não instalado.");
    auto atual = instalado_de_texto(*texto);
    if (!atual) return falha(atual.error());
    if (!atual->anterior) return falha("Não há versão anterior guardada.");
    // Where folders ignore case, an `anterior` that differs from `versao` only in case names the
    // folder being served: the version it named is gone.
    std::error_code ec;
    if (plataforma::mesmo_nome(*atual->anterior, atual->versao) ||
        !std::filesystem::is_regular_file(caminho_programa(pasta, *atual->anterior, atual->exe),
                                          ec))
        return falha("A versão anterior não está mais no computador.");
    const Instalado novo{*atual->anterior, atual->exe, atual->versao, true};
    if (auto gravado = gravar_instalado(pasta, novo); !gravado) return falha(gravado.error());
    return novo;
}

Resultado<void> desinstalar_programa(const Raizes& raizes, const std::string& id) {
    if (!id_de_pasta(id)) return falha("Programa inválido.");
    // Links among the program's files go, never what they point to.
    const auto removidos = plataforma::remover_arvore(pasta_programa(raizes.programas, id));
    if (!removidos || *removidos == 0)
        return falha("Não consegui remover. Feche o programa e tente de novo.");
    remover_atalhos(raizes, id);
    return {};
}

Resultado<plataforma::Bytes> ler_arquivo(const std::filesystem::path& caminho,
                                         const std::function<void(std::string_view)>& em_ordem) {
    auto bytes = plataforma::ler_arquivo_regular(caminho, maior_pacote, em_ordem);
    if (bytes) return std::move(*bytes);
    switch (bytes.error()) {
        case plataforma::FalhaLeitura::nao_encontrado:
            return falha("Arquivo não encontrado.");
        case plataforma::FalhaLeitura::invalido:
            return falha("Arquivo inválido.");
        default:
            return falha("Não consegui ler o arquivo.");
    }
}

}  // namespace nuvra::servico
