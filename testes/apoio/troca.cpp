#include "testes/apoio/troca.h"

#include <thread>

namespace nuvra::teste {

std::string ler_ate_o_fim(plataforma::ConexaoLocal& conexao) {
    std::string resposta;
    char bloco[8192];
    for (;;) {
        auto n = conexao.ler(bloco, sizeof bloco);
        if (!n || *n == 0) break;
        resposta.append(bloco, *n);
    }
    return resposta;
}

std::optional<std::string> trocar_bytes(const std::filesystem::path& endereco,
                                        std::string_view bytes, bool encerrar_envio) {
    std::optional<plataforma::ConexaoLocal> c;
    // Tried as the app tries, so a test sees what the app would.
    for (int i = 0; i < plataforma::tentativas_conexao && !c; ++i) {
        if (auto r = plataforma::conectar_local(endereco))
            c = std::move(*r);
        else
            std::this_thread::sleep_for(plataforma::intervalo_tentativas);
    }
    if (!c) return std::nullopt;
    (void)c->escrever(bytes);
    if (encerrar_envio) c->encerrar_envio();
    return ler_ate_o_fim(*c);
}

}  // namespace nuvra::teste
