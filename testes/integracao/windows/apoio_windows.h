// What the Windows service tests share under Wine: a sandbox folder, the real service binary
// started with an environment of the test's own, and requests over the real pipe.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace nuvra::teste {

namespace fs = std::filesystem;

// A path of the build machine as this Wine process sees it (drive Z: is the root).
fs::path do_host(std::string_view caminho_linux);

class Caixa {
  public:
    Caixa();
    ~Caixa();
    Caixa(const Caixa&) = delete;
    Caixa& operator=(const Caixa&) = delete;
    fs::path operator/(const fs::path& p) const { return raiz_ / p; }
    const fs::path& raiz() const { return raiz_; }

  private:
    fs::path raiz_;
};

// A unique pipe name for one test.
std::wstring pipe_de_teste();

// Variables set (or, with none, removed) on top of this process's environment.
using Ambiente = std::map<std::wstring, std::optional<std::wstring>>;

class Processo {
  public:
    // Standard error goes to `erros` when given.
    Processo(const fs::path& programa, const std::vector<std::wstring>& argumentos,
             const Ambiente& ambiente, const std::optional<fs::path>& erros = std::nullopt);
    ~Processo();
    Processo(const Processo&) = delete;
    Processo& operator=(const Processo&) = delete;
    // The exit code; none when it has not ended within `limite`.
    std::optional<DWORD> esperar(std::chrono::milliseconds limite = std::chrono::seconds(60));
    DWORD pid() const { return info_.dwProcessId; }

  private:
    PROCESS_INFORMATION info_{};
};

// The service's binary copied into `pasta`, with the stand-in application beside it.
fs::path instalar_binarios(const fs::path& pasta);

// One exchange in this process; retries the open for about 10 s like the application.
std::string trocar(const std::wstring& pipe, std::string_view bytes);
nlohmann::json pedir(const std::wstring& pipe, const nlohmann::json& pedido);
// The same from a child process that ends right after the reply, as the application does
// before a self-update.
nlohmann::json pedir_de_outro_processo(const std::wstring& pipe, const nlohmann::json& pedido);

// Polls until `condicao` holds; false when `limite` passed first.
bool esperar_ate(const std::function<bool()>& condicao,
                 std::chrono::milliseconds limite = std::chrono::seconds(60));

std::string utf8(const fs::path& caminho);
std::string ler(const fs::path& arquivo);
void escrever(const fs::path& arquivo, std::string_view bytes);

// A package holding `exe`, signed in a one-entry catalogue with the development key: the
// `instalar` request for it.
nlohmann::json pedido_instalar(const std::string& id, const std::string& nome,
                               const fs::path& pacote, const std::string& exe);

}  // namespace nuvra::teste
