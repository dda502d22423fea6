#include "dorvi/src/inicio.h"

#include <system_error>

#include <nlohmann/json.hpp>

#include "comum/json_texto.h"
#include "dorvi/config/aplicativo.h"
#include "dorvi/src/dados.h"
#include "plataforma/arquivo.h"
#include "plataforma/inicio_automatico.h"
#include "plataforma/processo.h"

namespace nuvra::dorvi {

namespace {

std::string json_texto(std::string_view texto) {
    return texto_json(nlohmann::json(std::string(texto)));
}

}  // namespace

std::string texto_dorvi_json(std::string_view exe, std::string_view versao) {
    return "{\"exe\":" + json_texto(exe) + ",\"versao\":" + json_texto(versao) + "}";
}

void escrever_dorvi_json(const std::filesystem::path& pasta_dados, std::string_view exe) {
    // Replaced by a rename, so a link planted in its place is replaced, never followed.
    std::error_code ec;
    std::filesystem::create_directories(pasta_dados, ec);
    (void)plataforma::substituir_arquivo(pasta_dados / "dorvi.json",
                                         texto_dorvi_json(exe, config::versao));
}

void registrar_inicio() {
    const auto exe = plataforma::caminho_executavel();
    if (exe.empty()) return;
    // Bytes that are not UTF-8 are replaced where the text is written; a path with no UTF-8 form
    // at all (an unpaired surrogate where paths are UTF-16) leaves both unwritten.
    std::string texto;
    try {
        const auto u8 = exe.u8string();
        texto.assign(u8.begin(), u8.end());
    } catch (const std::exception&) {
        return;
    }
    if (const auto pasta = pasta_dados()) escrever_dorvi_json(*pasta, texto);
    plataforma::registrar_inicio_automatico(config::nome_produto, texto, "--bandeja");
}

}  // namespace nuvra::dorvi
