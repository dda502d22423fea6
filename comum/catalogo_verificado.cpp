#include <system_error>
#include <thread>

#include "comum/catalogo.h"
#include "comum/configuracao.h"

namespace nuvra {

namespace {

// The signature's check takes about as long as the reading, so a second thread makes it while
// this one reads. Its verdict is awaited before anything read is handed out, and its text
// comes first whatever the reading gave.
template <class Ler>
auto lido_se_assinado(std::string_view manifesto, std::string_view assinatura, Ler ler) {
    bool assinado = false;
    const auto verificar = [&] {
        assinado = verificar_assinatura(config::chave_catalogo, config::prefixo_catalogo, manifesto,
                                        assinatura);
    };
    std::jthread verificacao;
    try {
        verificacao = std::jthread(verificar);
    } catch (const std::system_error&) {
        // No thread to be had: one after the other.
        verificar();
    }
    auto lido = ler(manifesto);
    if (verificacao.joinable()) verificacao.join();
    if (!assinado) return decltype(lido)(falha(std::string(texto_sem_assinatura)));
    return lido;
}

}  // namespace

Resultado<std::vector<AppCatalogo>> verificar_catalogo(std::string_view manifesto,
                                                       std::string_view assinatura) {
    return lido_se_assinado(manifesto, assinatura, ler_manifesto);
}

Resultado<CatalogoLido> verificar_catalogo_no_lugar(std::string_view manifesto,
                                                    std::string_view assinatura) {
    return lido_se_assinado(manifesto, assinatura, ler_manifesto_no_lugar);
}

}  // namespace nuvra
