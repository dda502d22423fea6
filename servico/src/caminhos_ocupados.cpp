#include "servico/src/caminhos_ocupados.h"

#include <cstddef>
#include <vector>

#include "comum/caminho_texto.h"
#include "plataforma/arquivo.h"

namespace nuvra::servico {

bool CaminhosOcupados::tomar(const std::filesystem::path& relativo, bool pasta) {
    std::vector<std::string> chaves;
    std::string chave;
    for (const auto& parte : relativo) {
        // The parts came from UTF-8 names (caminho_da_entrada), so they have UTF-8 text.
        const auto nome = texto_de_caminho(parte).value_or("");
        if (talvez_nome_curto(nome, regras_)) return false;
        if (!chave.empty()) chave += '/';
        chave += plataforma::chave_de_nome(nome);
        chaves.push_back(chave);
    }
    // The top folder itself: a folder entry changes nothing, a file there cannot be.
    if (chaves.empty()) return pasta;
    for (std::size_t k = 0; k < chaves.size(); ++k) {
        const auto it = pasta_.find(chaves[k]);
        if (it == pasta_.end()) continue;
        const bool ultima = k + 1 == chaves.size();
        if (!it->second || (ultima && !pasta)) return false;
    }
    for (std::size_t k = 0; k < chaves.size(); ++k)
        pasta_[chaves[k]] = k + 1 < chaves.size() || pasta;
    return true;
}

}  // namespace nuvra::servico
