#include "servico/src/nome_zip.h"

#include <algorithm>

#include "comum/caminho_texto.h"
#include "plataforma/arquivo.h"

namespace nuvra::servico {

namespace {

bool separador(char c) {
    return c == '/' || c == '\\';
}

bool letra_ascii(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A UTF-8 character starts at every byte that does not continue one.
std::size_t caracteres(std::string_view texto) {
    return static_cast<std::size_t>(std::ranges::count_if(
        texto, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

RegrasNomes regras_deste_sistema() {
    return plataforma::nomes_como_no_windows() ? RegrasNomes::windows : RegrasNomes::posix;
}

bool parte_valida(std::string_view parte, RegrasNomes regras) {
    if (parte.empty()) return false;
    if (regras == RegrasNomes::posix) return true;
    // A drive ("c:") makes the path library drop what came before it; a stream ("a:b") is
    // another file's data.
    if (parte.find(':') != std::string_view::npos) return false;
    for (const char c : parte)
        if (static_cast<unsigned char>(c) < 0x20 ||
            std::string_view("<>\"|?*").find(c) != std::string_view::npos)
            return false;
    // Windows drops a trailing point or space, so "app.exe." would be "app.exe".
    if (parte.back() == '.' || parte.back() == ' ') return false;
    return !plataforma::dispositivo_do_windows(parte);
}

bool talvez_nome_curto(std::string_view parte, RegrasNomes regras) {
    if (regras == RegrasNomes::posix) return false;
    const auto ponto = parte.find('.');
    const auto base = parte.substr(0, ponto);
    const auto extensao =
        ponto == std::string_view::npos ? std::string_view{} : parte.substr(ponto + 1);
    return base.contains('~') && caracteres(base) <= 8 && caracteres(extensao) <= 3 &&
           !extensao.contains('.');
}

Resultado<CaminhoEntrada> caminho_da_entrada(std::string_view nome, RegrasNomes regras) {
    const auto invalido = [] { return falha(std::string(texto_caminho_invalido)); };
    if (nome.find('\0') != std::string_view::npos) return invalido();
    if (nome.empty() || separador(nome.front())) return invalido();
    // A name made to start on a drive ("C:x", "c:\\x") is refused on every system.
    if (nome.size() >= 2 && letra_ascii(nome[0]) && nome[1] == ':') return invalido();
    CaminhoEntrada c;
    c.pasta = separador(nome.back());
    std::vector<std::string_view> partes;
    std::size_t inicio = 0;
    while (inicio <= nome.size()) {
        std::size_t fim = inicio;
        while (fim < nome.size() && !separador(nome[fim]))
            ++fim;
        const auto parte = nome.substr(inicio, fim - inicio);
        if (parte == "..") {
            if (partes.empty()) return invalido();
            partes.pop_back();
        } else if (!parte.empty() && parte != ".") {
            if (!parte_valida(parte, regras)) return invalido();
            partes.push_back(parte);
        }
        inicio = fim + 1;
    }
    for (const auto parte : partes) {
        // A name the system cannot hold cannot be written either.
        const auto caminho = caminho_de_texto(parte);
        if (!caminho) return invalido();
        c.relativo /= *caminho;
    }
    // What the path library made of the parts: one component each, and nothing that roots it.
    if (c.relativo.has_root_name() || c.relativo.has_root_directory() ||
        static_cast<std::size_t>(std::distance(c.relativo.begin(), c.relativo.end())) !=
            partes.size())
        return invalido();
    return c;
}

Resultado<std::filesystem::path> dentro_de(const std::filesystem::path& pasta,
                                           const std::filesystem::path& relativo) {
    const auto invalido = [] { return falha(std::string(texto_caminho_invalido)); };
    if (relativo.has_root_name() || relativo.has_root_directory()) return invalido();
    for (const auto& parte : relativo)
        if (parte == ".." || parte == ".") return invalido();
    const auto base = pasta.has_filename() ? pasta : pasta.parent_path();
    if (relativo.empty()) return base;
    auto alvo = base / relativo;
    // The join must have kept every component of the folder in front.
    if (std::mismatch(base.begin(), base.end(), alvo.begin(), alvo.end()).first != base.end())
        return invalido();
    return alvo;
}

}  // namespace nuvra::servico
