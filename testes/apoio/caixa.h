// The bottom of the fixture stack: a sandbox folder, environment variables that put
// themselves back, and the build machine's paths as the Windows build's programs see them.
// caixa.cpp is the Linux form, windows/caixa.cpp the Windows one.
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

// Moves the user's data folder (the one the app's own folder "Nuvra" goes in) to `pasta` for
// the object's life: XDG_DATA_HOME on Linux, the user's local application-data known folder on
// Windows, which is the user's and not the process's, so tests that move it run one at a time.
class PastaDadosDoUsuario {
  public:
    explicit PastaDadosDoUsuario(const fs::path& pasta);
    ~PastaDadosDoUsuario();
    PastaDadosDoUsuario(const PastaDadosDoUsuario&) = delete;
    PastaDadosDoUsuario& operator=(const PastaDadosDoUsuario&) = delete;

  private:
    std::optional<Variavel> variavel_;
    std::wstring antiga_;
};

std::string ler_arquivo(const fs::path& caminho);
// Creates the parent folders; replaces the whole file, with `modo` when one is given.
void gravar_arquivo(const fs::path& caminho, std::string_view bytes,
                    std::optional<fs::perms> modo = std::nullopt);

// An absolute path of the build machine as Wine's programs name it: drive Z: is its root.
std::string no_wine(std::string_view caminho);
// A path of the build machine (one the build wrote into the tests) as this process names it:
// itself on Linux, no_wine's form under Wine.
fs::path do_host(std::string_view caminho);

}  // namespace nuvra::teste
