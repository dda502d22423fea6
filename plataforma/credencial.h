// One entry of the signed-in user's secret store, named by a service and a user name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.h"

namespace nuvra::plataforma {

class Credencial {
  public:
    // Makes the entry; the store is not touched yet. Names the store cannot hold are refused.
    [[nodiscard]] static Resultado<Credencial> abrir(std::string_view servico,
                                                     std::string_view usuario);

    // The secret as text; none when the entry does not exist or its secret is not a valid text.
    [[nodiscard]] Resultado<std::optional<std::string>> ler() const;
    // Stores `segredo`, replacing the entry's earlier secret.
    [[nodiscard]] Resultado<void> guardar(std::string_view segredo) const;
    // Removes the entry; a missing one is not a failure.
    [[nodiscard]] Resultado<void> apagar() const;

    // "<user>.<service>", the name the entry is found by.
    const std::string& alvo() const { return alvo_; }

  private:
    void apagar_alheios() const;

    Credencial(std::string alvo, std::string usuario, std::string rotulo)
        : alvo_(std::move(alvo)), usuario_(std::move(usuario)), rotulo_(std::move(rotulo)) {}

    std::string alvo_;
    std::string usuario_;
    std::string rotulo_;
};

}  // namespace nuvra::plataforma
