// A file the app hands to the service (a package, its own setup program): written where only
// this user can reach it, and gone again with the object, once the service has answered.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/resultado.h"

namespace nuvra::dorvi {

class ArquivoDeEntrega {
  public:
    // Writes `bytes` to a file named `nome` in a fresh private place; the failure is the
    // system's text, and nothing is left behind then.
    [[nodiscard]] static Resultado<ArquivoDeEntrega> gravar(std::string_view nome,
                                                            std::string_view bytes);
    ArquivoDeEntrega(ArquivoDeEntrega&& outro) noexcept;
    ArquivoDeEntrega& operator=(ArquivoDeEntrega&&) = delete;
    ArquivoDeEntrega(const ArquivoDeEntrega&) = delete;
    ~ArquivoDeEntrega();

    const std::filesystem::path& caminho() const { return arquivo_; }

  private:
    ArquivoDeEntrega(std::filesystem::path pasta, std::filesystem::path arquivo);
    std::filesystem::path pasta_, arquivo_;
};

}  // namespace nuvra::dorvi
