#include "servico/src/atualizacao.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "comum/caminho_texto.h"
#include "comum/configuracao.h"
#include "comum/minisign.h"
#include "plataforma/arquivo.h"
#include "plataforma/arquivo_cliente.h"
#include "plataforma/instalador.h"
#include "plataforma/pasta_servico.h"
#include "plataforma/processo.h"
#include "plataforma/processo_filho.h"
#include "servico/src/raizes.h"
#include "servico/src/reabrir.h"

namespace nuvra::servico {
namespace {

constexpr std::string_view texto_arquivo_nao_encontrado = "Arquivo não encontrado.";
constexpr std::string_view texto_nao_preparou = "Não consegui preparar a atualização.";
constexpr std::string_view texto_feche = "feche o Dorvi";

// The file is staged on disk before its signature is known: a bound keeps a huge or sparse file
// from filling the service's disk.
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
    plataforma::rodar_e_esperar(programa, plataforma::argumentos_instalador());
    reabrir_aplicativo();
}

// A hand-off that got no thread of its own; only the pipe server's thread touches it.
std::optional<std::pair<std::filesystem::path, std::uint32_t>> entrega_pendente;

}  // namespace

Resultado<std::string> tratar_atualizar_dorvi(const std::string& arquivo,
                                              const std::string& assinatura, const Peer& cliente) {
    // Only the service may write where the program it runs lies, and only the system and the
    // Administrators may read what it stages there.
    const auto dados = pasta_dados_confiavel();
    const auto pasta = dados.value_or(pasta_dados_servico()) / "atualizacao";
    const auto programa = pasta / plataforma::nome_de_executavel("nuvra-dorvi-setup");
    const auto novo = pasta / "nuvra-dorvi-setup.novo";

    // The file is copied and hashed in one pass, never held whole in memory; the copy takes
    // the staged program's name only once the signature holds, and goes otherwise. A failure to
    // stage it is told only after the signature, as the answer for a bad file comes first.
    std::optional<plataforma::ArquivoNovo> copia;
    if (dados) {
        auto pronta = plataforma::preparar_pasta_servico(pasta, false);
        if (pronta && *pronta) escrever_log_servico("pasta recusada e refeita: " + **pronta);
        if (pronta) {
            if (auto criado = plataforma::ArquivoNovo::criar(novo, 0700))
                copia.emplace(std::move(*criado));
        }
    }
    bool copiado = copia.has_value();
    ResumoInstalador resumo;
    const auto bloco_lido = [&](std::string_view bloco) {
        resumo.acrescentar(bloco);
        if (copiado && !copia->escrever(bloco)) copiado = false;
    };
    // A name the system cannot hold, or that is no path on a local disk, names no file. The
    // file is opened with the client's rights: the service must not read for it, nor copy where
    // it stages, what it may not read.
    const auto caminho = caminho_de_texto(arquivo);
    std::expected<void, plataforma::FalhaLeitura> lido =
        std::unexpected(plataforma::FalhaLeitura::nao_encontrado);
    if (caminho && plataforma::caminho_local_aceito(*caminho)) {
        (void)plataforma::com_direitos_do_cliente(cliente, [&] {
            lido = plataforma::ler_em_blocos(*caminho, maior_instalador, bloco_lido);
        });
    }
    std::error_code ec;
    if (copia && !copia->fechar()) copiado = false;
    const auto descartar = [&] {
        if (copia) std::filesystem::remove(novo, ec);
    };
    if (!lido) {
        descartar();
        return falha(std::string(texto_arquivo_nao_encontrado));
    }
    if (auto r =
            verificar_resumo_instalador(resumo.terminar(), assinatura, config::chave_atualizador);
        !r) {
        descartar();
        return falha(r.error());
    }
    if (copiado) std::filesystem::rename(novo, programa, ec);
    if (!copiado || ec) {
        descartar();
        return falha(std::string(texto_nao_preparou));
    }

    // The uid stands for the session. Without one nobody is relaunched: 0 would be root.
    if (cliente.uid && dados)
        (void)gravar(*dados / "reabrir.json", texto_reabertura(*cliente.uid), 0600);

    try {
        std::thread(rodar_instalador, programa, cliente.pid).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the pipe server's runs it once this answer is out.
        entrega_pendente.emplace(programa, cliente.pid);
    }
    return std::string(texto_feche);
}

void rodar_entrega_pendente() {
    if (!entrega_pendente) return;
    auto [programa, pid] = std::move(*entrega_pendente);
    entrega_pendente.reset();
    rodar_instalador(std::move(programa), pid);
}

}  // namespace nuvra::servico
