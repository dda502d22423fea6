#include "testes/apoio/caixa.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace nuvra::teste {

Caixa::Caixa() {
    std::string modelo = (fs::temp_directory_path() / "nuvra-teste-XXXXXX").string();
    if (::mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("mkdtemp");
    raiz_ = modelo;
    // The service may drop to another user that must still reach what the test made.
    fs::permissions(raiz_, fs::perms(0755));
}

Caixa::~Caixa() {
    std::error_code ec;
    fs::remove_all(raiz_, ec);
}

Variavel::Variavel(std::string nome, std::optional<std::string> valor) : nome_(std::move(nome)) {
    if (const char* antigo = std::getenv(nome_.c_str())) antigo_ = antigo;
    if (valor)
        ::setenv(nome_.c_str(), valor->c_str(), 1);
    else
        ::unsetenv(nome_.c_str());
}

Variavel::~Variavel() {
    if (antigo_)
        ::setenv(nome_.c_str(), antigo_->c_str(), 1);
    else
        ::unsetenv(nome_.c_str());
}

PastaDadosDoUsuario::PastaDadosDoUsuario(const fs::path& pasta) {
    variavel_.emplace("XDG_DATA_HOME", pasta.string());
}

PastaDadosDoUsuario::~PastaDadosDoUsuario() = default;

std::string ler_arquivo(const fs::path& caminho) {
    std::ifstream arquivo(caminho, std::ios::binary);
    return {std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>()};
}

void gravar_arquivo(const fs::path& caminho, std::string_view bytes,
                    std::optional<fs::perms> modo) {
    std::error_code ec;
    fs::create_directories(caminho.parent_path(), ec);
    std::ofstream(caminho, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (modo) fs::permissions(caminho, *modo);
}

fs::path do_host(std::string_view caminho) {
    return fs::path(caminho);
}

}  // namespace nuvra::teste
