// On this system a shortcut is a desktop entry "<nome>.desktop" in the menu folder.
#include "plataforma/atalho.h"

#include <cstdint>
#include <system_error>
#include <vector>

#include "plataforma/arquivo.h"
#include "plataforma/linux/entrada_desktop.h"

namespace nuvra::plataforma {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t tamanho_maximo_entrada = 1 << 20;

}  // namespace

void criar_atalho(const fs::path& pasta, const Atalho& atalho) {
    std::error_code ec;
    fs::create_directories(pasta, ec);
    auto arquivo =
        ArquivoNovo::criar(pasta / (nome_arquivo_atalho(atalho.nome) + ".desktop"), 0644);
    if (!arquivo) return;
    (void)arquivo->escrever(texto_entrada_desktop(atalho));
    (void)arquivo->fechar();
}

void remover_atalhos(const fs::path& pasta, std::string_view id) {
    std::error_code ec;
    fs::directory_iterator it(pasta, ec);
    if (ec) return;
    const std::vector<std::string> deste = {"--abrir", std::string(id)};
    for (const auto& item : it) {
        if (!tem_extensao(item.path().filename().string(), "desktop")) continue;
        const auto texto = ler_arquivo_regular(item.path(), tamanho_maximo_entrada);
        if (!texto) continue;
        std::error_code ec_item;
        if (argumentos_exec(texto->vista()) == deste) fs::remove(item.path(), ec_item);
    }
}

}  // namespace nuvra::plataforma
