// The bottom of the fixture stack: a sandbox folder, and environment variables that put
// themselves back.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace nuvra::teste {

namespace fs = std::filesystem;

// A fresh folder under the temporary folder, traversable by every user, removed at the end.
class Caixa {
  public:
    Caixa();
    ~Caixa();
    Caixa(const Caixa&) = delete;
    Caixa& operator=(const Caixa&) = delete;
    const fs::path& raiz() const { return raiz_; }
    fs::path operator/(const fs::path& p) const { return raiz_ / p; }

  private:
    fs::path raiz_;
};

// Sets the variable (or, with none, removes it) for the object's life.
class Variavel {
  public:
    Variavel(std::string nome, std::optional<std::string> valor);
    ~Variavel();
    Variavel(const Variavel&) = delete;
    Variavel& operator=(const Variavel&) = delete;

  private:
    std::string nome_;
    std::optional<std::string> antigo_;
};

std::string ler_arquivo(const fs::path& caminho);
// Creates the parent folders; replaces the whole file, with `modo` when one is given.
void gravar_arquivo(const fs::path& caminho, std::string_view bytes,
                    std::optional<fs::perms> modo = std::nullopt);

}  // namespace nuvra::teste
