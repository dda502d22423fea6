#include "servico/src/atualizacao.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "comum/configuracao.h"
#include "comum/minisign.h"
#include "plataforma/arquivo.h"
#include "plataforma/pasta_privada.h"
#include "plataforma/processo_filho.h"
#include "servico/src/raizes.h"
#include "servico/src/reabrir.h"

namespace nuvra::servico {
namespace {

constexpr std::string_view texto_arquivo_nao_encontrado = "Arquivo não encontrado.";
constexpr std::string_view texto_nao_preparou = "Não consegui preparar a atualização.";
constexpr std::string_view texto_feche = "feche o Dorvi";

// The file is read whole into memory: a bound keeps a huge or sparse file from exhausting it.
constexpr std::uint64_t maior_instalador = 1ull << 30;
constexpr std::chrono::seconds espera_pelo_cliente{60};

Resultado<void> gravar(const std::filesystem::path& caminho, std::string_view bytes,
                       unsigned modo) {
    auto arquivo = plataforma::ArquivoNovo::criar(caminho, modo);
    if (!arquivo) return falha(arquivo.error());
    if (auto r = arquivo->escrever(bytes); !r) return r;
    return arquivo->fechar();
}

// The hand-off thread: owns the staged program's path and the client's process id.
void rodar_instalador(std::filesystem::path programa, std::uint32_t pid) {
    plataforma::esperar_fim_do_processo(pid, espera_pelo_cliente);
    escrever_log_servico("rodando o instalador do Dorvi");
    plataforma::rodar_e_esperar(programa, {"/S"});
    reabrir_aplicativo();
}

}  // namespace

Resultado<std::string> tratar_atualizar_dorvi(const std::string& arquivo,
                                              const std::string& assinatura, const Peer& cliente) {
    auto lido = plataforma::ler_arquivo_regular(arquivo, maior_instalador);
    if (!lido) return falha(std::string(texto_arquivo_nao_encontrado));
    if (auto r = verificar_instalador(lido->vista(), assinatura, config::chave_atualizador); !r) {
        return falha(r.error());
    }

    // Only the service may write where the program it runs lies.
    const auto dados = pasta_dados_servico();
    std::error_code ec;
    std::filesystem::create_directories(dados, ec);
    const auto pasta = dados / "atualizacao";
    const auto programa = pasta / "nuvra-dorvi-setup";
    if (!plataforma::preparar_pasta_privada(pasta) || !gravar(programa, lido->vista(), 0700)) {
        return falha(std::string(texto_nao_preparou));
    }

    // The uid stands for the session. Without one nobody is relaunched: 0 would be root.
    if (cliente.uid) (void)gravar(caminho_reabertura(), texto_reabertura(*cliente.uid), 0600);

    try {
        std::thread(rodar_instalador, programa, cliente.pid).detach();
    } catch (const std::system_error&) {
        return falha(std::string(texto_nao_preparou));
    }
    return std::string(texto_feche);
}

}  // namespace nuvra::servico
