#include "servico/src/desempacotar.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "plataforma/arquivo.h"
#include "plataforma/disco.h"
#include "servico/src/caminhos_ocupados.h"
#include "servico/src/nome_zip.h"
#include "servico/src/zip_leitor.h"

namespace nuvra::servico {

namespace fs = std::filesystem;

namespace {

constexpr unsigned modo_arquivo = 0644;
constexpr unsigned maximo_de_escritores = 8;

std::unexpected<std::string> erro_sistema(const std::error_code& ec) {
    return falha(texto_erro_sistema(ec));
}

struct Entrada {
    fs::path relativo;
    bool pasta = false;
    unsigned modo = modo_arquivo;
};

// Step 5.1 and 5.2 of one entry: its header and its name.
Resultado<Entrada> ler_entrada(const LeitorZip& zip, std::uint64_t i) {
    auto e = zip.entrada(i);
    if (!e) return std::unexpected(e.error());
    if (e->nul_no_nome) return falha(std::string(texto_caminho_invalido));
    auto caminho = caminho_da_entrada(e->nome);
    if (!caminho) return std::unexpected(caminho.error());
    return Entrada{std::move(caminho->relativo), caminho->pasta, modo_arquivo | e->bits_execucao};
}

// The folders the unpacking made or filled, to be flushed once every file is in.
class Pastas {
  public:
    explicit Pastas(fs::path staging) : staging_(std::move(staging)) { feitas_.insert(staging_); }

    // Makes `pasta` under the staging folder, with its missing parents.
    Resultado<void> criar(const fs::path& pasta) {
        std::error_code ec;
        fs::create_directories(pasta, ec);
        if (ec) return erro_sistema(ec);
        for (fs::path p = pasta; p != staging_ && feitas_.insert(p).second; p = p.parent_path()) {
        }
        return {};
    }

    Resultado<void> assentar() const {
        for (const auto& p : feitas_)
            if (auto r = plataforma::assentar_entradas(p); !r) return r;
        return {};
    }

  private:
    fs::path staging_;
    std::set<fs::path> feitas_;
};

struct Arquivo {
    std::uint64_t indice = 0;
    fs::path alvo;
    unsigned modo = modo_arquivo;
};

// Step 5.5 for one file. An entry marked as a link is written as a plain file holding the
// link's text.
Resultado<void> escrever(const LeitorZip& zip, const Arquivo& a, Extrator& extrator) {
    auto arquivo = plataforma::ArquivoNovo::criar(a.alvo, a.modo);
    if (!arquivo) return std::unexpected(arquivo.error());
    auto dados = zip.dados(a.indice);
    Resultado<void> copiado =
        dados ? extrator.extrair(*dados,
                                 [&](std::string_view bloco) { return arquivo->escrever(bloco); })
              : std::unexpected(dados.error());
    // The disk can start on this file while the next ones are inflated; it is flushed later.
    if (copiado) arquivo->comecar_a_assentar();
    auto fechado = arquivo->fechar();
    if (!copiado) return copiado;
    return fechado;
}

// Writes the files, in any order, on up to `maximo_de_escritores` threads. No file past the
// lowest failure so far is started; the lowest failure is returned.
Resultado<void> escrever_todos(const LeitorZip& zip, const std::vector<Arquivo>& arquivos) {
    std::atomic<std::size_t> proxima{0}, limite{std::numeric_limits<std::size_t>::max()};
    std::mutex guarda;
    std::optional<std::pair<std::size_t, std::string>> primeira;
    const auto anotar = [&](std::size_t k, std::string erro) {
        const std::scoped_lock trava(guarda);
        if (primeira && primeira->first < k) return;
        primeira.emplace(k, std::move(erro));
        limite = k;
    };
    const auto trabalhar = [&] {
        Extrator extrator;
        std::vector<std::size_t> escritos;
        for (;;) {
            const std::size_t k = proxima.fetch_add(1);
            if (k >= arquivos.size() || k > limite.load()) break;
            try {
                if (auto r = escrever(zip, arquivos[k], extrator); !r)
                    anotar(k, r.error());
                else
                    escritos.push_back(k);
            } catch (const std::bad_alloc&) {
                anotar(k, texto_erro_sistema(std::make_error_code(std::errc::not_enough_memory)));
            }
        }
        // Each file is flushed once the writer has nothing more to write: by then the disk has
        // taken most of what the writers sent it, and the flushes of all writers overlap.
        for (const std::size_t k : escritos) {
            if (k > limite.load()) break;
            if (auto r = plataforma::assentar_arquivo(arquivos[k].alvo); !r) anotar(k, r.error());
        }
    };
    const unsigned nucleos = std::max(1u, std::thread::hardware_concurrency());
    const auto quantos =
        std::min<std::size_t>(std::min(nucleos, maximo_de_escritores), arquivos.size());
    std::vector<std::jthread> ajudantes;
    for (std::size_t t = 1; t < quantos; ++t) {
        // A thread the system refuses only means fewer writers.
        try {
            ajudantes.emplace_back(trabalhar);
        } catch (const std::system_error&) {
            break;
        }
    }
    trabalhar();
    ajudantes.clear();
    if (primeira) return falha(std::move(primeira->second));
    return {};
}

}  // namespace

Resultado<void> desempacotar(std::string_view pacote, const fs::path& staging) {
    auto zip = LeitorZip::abrir(pacote);
    if (!zip) return std::unexpected(zip.error());
    const std::uint64_t n = zip->quantas();
    // In entry order: every header and name is checked and every folder made; the files wait.
    // A failure stops the pass, and is reported when no file before it fails.
    std::vector<Arquivo> arquivos;
    Pastas pastas(staging);
    CaminhosOcupados ocupados;
    std::optional<std::string> parada;
    std::uint64_t i = 0;
    for (; i < n; ++i) {
        auto e = ler_entrada(*zip, i);
        if (!e) {
            parada = e.error();
            break;
        }
        if (!ocupados.tomar(e->relativo, e->pasta)) break;
        const auto alvo = dentro_de(staging, e->relativo);
        if (!alvo) {
            parada = alvo.error();
            break;
        }
        if (auto r = pastas.criar(e->pasta ? *alvo : alvo->parent_path()); !r) {
            parada = r.error();
            break;
        }
        if (!e->pasta) arquivos.push_back({i, *alvo, e->modo});
    }
    if (auto r = escrever_todos(*zip, arquivos); !r) return r;
    if (parada) return falha(std::move(*parada));
    // From an entry that meets an earlier one on, one entry at a time, so that the later one
    // wins or fails as in order.
    Extrator extrator;
    for (; i < n; ++i) {
        auto e = ler_entrada(*zip, i);
        if (!e) return std::unexpected(e.error());
        const auto alvo = dentro_de(staging, e->relativo);
        if (!alvo) return std::unexpected(alvo.error());
        if (auto r = pastas.criar(e->pasta ? *alvo : alvo->parent_path()); !r) return r;
        if (e->pasta) continue;
        if (auto r = escrever(*zip, {i, *alvo, e->modo}, extrator); !r) return r;
        if (auto r = plataforma::assentar_arquivo(*alvo); !r) return r;
    }
    return pastas.assentar();
}

}  // namespace nuvra::servico
