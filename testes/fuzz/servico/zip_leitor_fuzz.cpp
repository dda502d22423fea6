// Any bytes given as a package: the reader opens or refuses them, walks every entry and extracts
// every entry's data into a bounded sink, and a failure the sink returns comes back unchanged.
// An archive whose data fits the budget is then unpacked for real into a scratch folder: a bad
// entry must fail the install, and nothing may land outside the program's own folder.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "servico/src/nome_zip.h"
#include "servico/src/pacote.h"
#include "servico/src/zip_leitor.h"

namespace fs = std::filesystem;
using namespace nuvra::servico;

namespace {

// Deflate can grow a small input a thousandfold; the caps keep each run short.
constexpr std::uint64_t teto_entrada = 1 << 20, teto_total = 4 << 20;
constexpr std::string_view texto_teto = "teto do fuzz";

void exigir(bool condicao, const char* regra) {
    if (condicao) return;
    std::fprintf(stderr, "regra violada: %s\n", regra);
    std::abort();
}

const fs::path& pasta_rascunho() {
    static const fs::path p =
        fs::temp_directory_path() / ("nuvra-fuzz-zip-" + std::to_string(::getpid()));
    return p;
}

// Below the scratch folder there is only the programs folder and, inside it, the program's own
// folder; and no link anywhere.
void conferir_rascunho(const fs::path& raiz, const fs::path& programas,
                       const fs::path& pasta_programa) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(raiz, ec), fim; !ec && it != fim; it.increment(ec)) {
        exigir(!it->is_symlink(), "o pacote não cria links");
        const auto rel = it->path().lexically_relative(pasta_programa);
        exigir(it->path() == programas || (!rel.empty() && *rel.begin() != ".."),
               "nada fora da pasta do programa");
    }
}

void instalar_no_rascunho(std::string_view bytes, bool deve_falhar) {
    const fs::path raiz = pasta_rascunho();
    const fs::path programas = raiz / "programas";
    std::error_code ec;
    fs::remove_all(raiz, ec);
    fs::create_directories(programas, ec);
    nuvra::AppCatalogo app;
    app.id = "fuzz";
    app.versao = "1.0.0";
    app.exe = "bin/app";
    const auto r = instalar_pacote(programas, app, bytes);
    if (deve_falhar) exigir(!r, "uma entrada ruim faz a instalação falhar");
    if (r)
        exigir(fs::is_regular_file(programas / "fuzz" / "1.0.0" / "bin" / "app"), "exe no lugar");
    else
        exigir(!r.error().empty(), "falha com texto");
    conferir_rascunho(raiz, programas, programas / "fuzz");
    fs::remove_all(raiz, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view bytes(reinterpret_cast<const char*>(dados), tamanho);
    const auto zip = LeitorZip::abrir(bytes);
    if (!zip) {
        exigir(!zip.error().empty(), "falha com texto");
        return 0;
    }
    const std::uint64_t n = zip->quantas();
    exigir(!zip->entrada(n), "não há entrada além da última");
    exigir(!zip->dados(n), "não há dados além da última entrada");

    std::uint64_t total = 0;
    bool cabe = true, entrada_ruim = false;
    Extrator extrator;
    for (std::uint64_t i = 0; i < n; ++i) {
        const auto e = zip->entrada(i);
        std::uint64_t recebidos = 0;
        bool recusou = false;
        const auto destino = [&](std::string_view bloco) -> nuvra::Resultado<void> {
            exigir(!recusou, "nada chega depois de uma recusa");
            recebidos += bloco.size();
            if (recebidos <= teto_entrada) return {};
            recusou = true;
            return nuvra::falha(std::string(texto_teto));
        };
        const auto d = zip->dados(i);
        const auto r =
            d ? extrator.extrair(*d, destino) : nuvra::Resultado<void>(nuvra::falha(d.error()));
        if (recusou)
            exigir(!r && r.error() == texto_teto, "a recusa do destino volta igual");
        else if (!r)
            exigir(!r.error().empty(), "falha com texto");
        total += recebidos;
        cabe = cabe && !recusou && total <= teto_total;
        const auto caminho = e ? caminho_da_entrada(e->nome) : nuvra::Resultado<CaminhoEntrada>{};
        const bool pasta = e && caminho && caminho->pasta;
        entrada_ruim = entrada_ruim || !e || (!r && !pasta);
    }
    if (cabe) instalar_no_rascunho(bytes, entrada_ruim);
    return 0;
}
