// A temporary folder and environment variables that put themselves back.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace nuvra::dorvi::teste {

class PastaTemporaria {
  public:
    PastaTemporaria() {
        std::string modelo =
            (std::filesystem::temp_directory_path() / "dorvi-teste-XXXXXX").string();
        caminho_ = mkdtemp(modelo.data());
    }
    ~PastaTemporaria() {
        std::error_code ec;
        std::filesystem::remove_all(caminho_, ec);
    }
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;
    const std::filesystem::path& caminho() const { return caminho_; }

  private:
    std::filesystem::path caminho_;
};

class Variavel {
  public:
    Variavel(const char* nome, std::optional<std::string> valor) : nome_(nome) {
        if (const char* antigo = std::getenv(nome)) antigo_ = antigo;
        if (valor) {
            setenv(nome, valor->c_str(), 1);
        } else {
            unsetenv(nome);
        }
    }
    ~Variavel() {
        if (antigo_) {
            setenv(nome_.c_str(), antigo_->c_str(), 1);
        } else {
            unsetenv(nome_.c_str());
        }
    }
    Variavel(const Variavel&) = delete;
    Variavel& operator=(const Variavel&) = delete;

  private:
    std::string nome_;
    std::optional<std::string> antigo_;
};

inline void gravar(const std::filesystem::path& caminho, std::string_view texto) {
    std::filesystem::create_directories(caminho.parent_path());
    std::ofstream(caminho, std::ios::binary) << texto;
}

inline std::string ler(const std::filesystem::path& caminho) {
    std::ifstream arquivo(caminho, std::ios::binary);
    return {std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>()};
}

}  // namespace nuvra::dorvi::teste
