#include "servico/src/nome_zip.h"

#include "comum/caminho_texto.h"
#include "servico/src/zip_diretorio.h"

namespace nuvra::servico {

namespace {

bool separador(char c) {
    return c == '/' || c == '\\';
}

bool letra_ascii(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

Resultado<CaminhoEntrada> caminho_da_entrada(std::string_view nome) {
    const auto invalido = [] { return falha(std::string(texto_caminho_invalido)); };
    if (nome.find('\0') != std::string_view::npos) return invalido();
    if (nome.empty() || separador(nome.front()) ||
        (nome.size() >= 2 && letra_ascii(nome[0]) && nome[1] == ':'))
        return invalido();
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
    return c;
}

Resultado<std::vector<std::string>> nomes_brutos(std::string_view z) {
    auto entradas = diretorio_central(z);
    if (!entradas) return std::unexpected(entradas.error());
    std::vector<std::string> nomes;
    for (auto& e : *entradas)
        nomes.push_back(std::move(e.nome));
    return nomes;
}

}  // namespace nuvra::servico
