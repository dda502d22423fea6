#include "dorvi/src/inicio.h"

#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "comum/json_texto.h"
#include "dorvi/config/aplicativo.h"
#include "dorvi/src/dados.h"
#include "plataforma/inicio_automatico.h"
#include "plataforma/processo.h"

namespace nuvra::dorvi {

namespace {

std::string json_texto(std::string_view texto) {
    return texto_json(nlohmann::json(std::string(texto)));
}

void gravar(const std::filesystem::path& arquivo, const std::string& texto) {
    std::error_code ec;
    std::filesystem::create_directories(arquivo.parent_path(), ec);
    std::ofstream saida(arquivo, std::ios::binary | std::ios::trunc);
    saida << texto;
}

}  // namespace

std::string texto_dorvi_json(std::string_view exe, std::string_view versao) {
    return "{\"exe\":" + json_texto(exe) + ",\"versao\":" + json_texto(versao) + "}";
}

void escrever_dorvi_json(const std::filesystem::path& pasta_dados, std::string_view exe) {
    gravar(pasta_dados / "dorvi.json", texto_dorvi_json(exe, config::versao));
}

void registrar_inicio() {
    const auto exe = plataforma::caminho_executavel();
    if (exe.empty()) return;
    escrever_dorvi_json(pasta_dados(), exe.string());
    plataforma::registrar_inicio_automatico(config::nome_produto, exe.string(), "--bandeja");
}

}  // namespace nuvra::dorvi
