#include "dorvi/src/entrega.h"

#include <system_error>
#include <utility>

#include "plataforma/arquivo.h"
#include "plataforma/pasta_privada.h"

namespace nuvra::dorvi {

ArquivoDeEntrega::ArquivoDeEntrega(std::filesystem::path pasta, std::filesystem::path arquivo)
    : pasta_(std::move(pasta)), arquivo_(std::move(arquivo)) {}

ArquivoDeEntrega::ArquivoDeEntrega(ArquivoDeEntrega&& outro) noexcept
    : pasta_(std::exchange(outro.pasta_, {})), arquivo_(std::exchange(outro.arquivo_, {})) {}

Resultado<ArquivoDeEntrega> ArquivoDeEntrega::gravar(std::string_view nome,
                                                     std::string_view bytes) {
    auto pasta = plataforma::criar_pasta_de_entrega();
    if (!pasta) return std::unexpected(std::move(pasta).error());
    ArquivoDeEntrega entrega(*pasta, *pasta / nome);
    if (auto gravado = plataforma::gravar_arquivo_privado(entrega.arquivo_, bytes); !gravado)
        return std::unexpected(std::move(gravado).error());
    return entrega;
}

ArquivoDeEntrega::~ArquivoDeEntrega() {
    if (arquivo_.empty()) return;
    std::error_code ec;
    std::filesystem::remove(arquivo_, ec);
    plataforma::remover_pasta_de_entrega(pasta_);
}

}  // namespace nuvra::dorvi
