#include "servico/src/atalho.h"

#include <string_view>
#include <system_error>

#include "comum/arquivo_texto.h"
#include "comum/instalado.h"
#include "comum/regras.h"
#include "plataforma/arquivo.h"

namespace nuvra::servico {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view tirados = "<>:\"/\\|?*";
constexpr std::uintmax_t tamanho_maximo_entrada = 1 << 20;

fs::path icone_do_programa(const Raizes& raizes, std::string_view id, const fs::path& alvo) {
    if (!id_valido(id)) return alvo;
    const fs::path pasta = raizes.programas / std::string(id);
    const auto registro = registro_atual(pasta);
    if (!registro) return alvo;
    return pasta / registro->versao / caminho_exe(registro->exe);
}

}  // namespace

std::string nome_arquivo_atalho(std::string_view nome) {
    std::string r;
    for (const char c : nome)
        if (tirados.find(c) == std::string_view::npos && static_cast<unsigned char>(c) >= 0x20 &&
            c != 0x7F)
            r += c;
    return r;
}

bool tem_extensao(std::string_view nome_arquivo, std::string_view extensao) {
    const auto ponto = nome_arquivo.rfind('.');
    return ponto != std::string_view::npos && ponto != 0 &&
           nome_arquivo.substr(ponto + 1) == extensao;
}

void criar_atalho(const Raizes& raizes, std::string_view id, std::string_view nome) {
    if (!raizes.menu_iniciar || !id_valido(id)) return;
    std::error_code ec;
    fs::create_directories(*raizes.menu_iniciar, ec);
    const fs::path alvo = raizes.pasta_exe / nome_aplicativo;
    const EntradaDesktop entrada{std::string(nome), alvo, std::string(id),
                                 icone_do_programa(raizes, id, alvo)};
    auto arquivo = plataforma::ArquivoNovo::criar(
        *raizes.menu_iniciar / (nome_arquivo_atalho(nome) + ".desktop"), 0644);
    if (!arquivo) return;
    (void)arquivo->escrever(texto_entrada_desktop(entrada));
    (void)arquivo->fechar();
}

void remover_atalhos(const Raizes& raizes, std::string_view id) {
    if (!raizes.menu_iniciar) return;
    std::error_code ec;
    fs::directory_iterator it(*raizes.menu_iniciar, ec);
    if (ec) return;
    const std::vector<std::string> deste = {"--abrir", std::string(id)};
    for (const auto& item : it) {
        if (!tem_extensao(item.path().filename().string(), "desktop")) continue;
        std::error_code ec_item;
        if (!item.is_regular_file(ec_item) || item.file_size(ec_item) > tamanho_maximo_entrada ||
            ec_item)
            continue;
        const auto texto = ler_texto_arquivo(item.path());
        if (!texto) continue;
        if (argumentos_exec(*texto) == deste) fs::remove(item.path(), ec_item);
    }
}

}  // namespace nuvra::servico
