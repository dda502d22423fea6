#include "servico/src/nome_zip.h"

#include <algorithm>

#include "comum/caminho_texto.h"
#include "plataforma/arquivo.h"

namespace nuvra::servico {

namespace {

bool separador(char c) {
    return c == '/' || c == '\\';
}

char maiuscula_ascii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool igual_sem_caixa(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, maiuscula_ascii, maiuscula_ascii);
}

// Windows takes these as devices in every folder, whatever follows the first point and
// whatever spaces stand before it.
bool nome_de_dispositivo(std::string_view parte) {
    auto base = parte.substr(0, parte.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    for (const std::string_view d : {"CON", "PRN", "AUX", "NUL"})
        if (igual_sem_caixa(base, d)) return true;
    if (base.size() < 4 ||
        !(igual_sem_caixa(base.substr(0, 3), "COM") || igual_sem_caixa(base.substr(0, 3), "LPT")))
        return false;
    const auto numero = base.substr(3);
    // The digits 1 to 9, and the superscripts ¹ ² ³ in UTF-8.
    if (numero.size() == 1) return numero[0] >= '1' && numero[0] <= '9';
    return numero == "\xC2\xB9" || numero == "\xC2\xB2" || numero == "\xC2\xB3";
}

}  // namespace

RegrasNomes regras_deste_sistema() {
    return plataforma::nomes_como_no_windows() ? RegrasNomes::windows : RegrasNomes::posix;
}

bool parte_valida(std::string_view parte, RegrasNomes regras) {
    // A drive ("c:") makes the path library drop what came before it; a stream ("a:b") is
    // another file's data.
    if (parte.empty() || parte.find(':') != std::string_view::npos) return false;
    if (regras == RegrasNomes::posix) return true;
    for (const char c : parte)
        if (static_cast<unsigned char>(c) < 0x20 ||
            std::string_view("<>\"|?*").find(c) != std::string_view::npos)
            return false;
    // Windows drops a trailing point or space, so "app.exe." would be "app.exe".
    if (parte.back() == '.' || parte.back() == ' ') return false;
    return !nome_de_dispositivo(parte);
}

Resultado<CaminhoEntrada> caminho_da_entrada(std::string_view nome, RegrasNomes regras) {
    const auto invalido = [] { return falha(std::string(texto_caminho_invalido)); };
    if (nome.find('\0') != std::string_view::npos) return invalido();
    if (nome.empty() || separador(nome.front())) return invalido();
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
