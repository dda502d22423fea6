#include "dorvi/src/aplicativo_shell.h"

#include "dorvi/src/ponte.h"

namespace nuvra::dorvi {

AplicativoShell::AplicativoShell() : principal_(std::this_thread::get_id()) {}

void AplicativoShell::no_thread_principal(std::function<void()> tarefa, bool ja_se_possivel) {
    if (ja_se_possivel && std::this_thread::get_id() == principal_) {
        tarefa();
        return;
    }
    postar_no_principal(std::move(tarefa));
}

void AplicativoShell::emitir(std::string_view evento, nlohmann::ordered_json payload) {
    // Serialised by the sender, off the main thread when it comes from the pool.
    no_thread_principal(
        [this, mensagem = mensagem_evento(evento, payload)] { entregar_a_pagina(mensagem); }, true);
}

void AplicativoShell::mostrar_janela() {
    no_thread_principal([this] { mostrar_agora(); }, true);
}

void AplicativoShell::no_principal(std::function<void()> tarefa) {
    no_thread_principal(std::move(tarefa), false);
}

void AplicativoShell::receber_da_pagina(std::string_view mensagem) {
    atender_mensagem(*this, mensagem, [this](std::string resposta) {
        no_thread_principal([this, resposta = std::move(resposta)] { entregar_a_pagina(resposta); },
                            true);
    });
}

}  // namespace nuvra::dorvi
