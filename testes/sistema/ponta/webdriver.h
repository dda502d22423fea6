// A small WebDriver client for WebKitWebDriver: just what driving the app's page as a user
// takes (find, click, read, answer a confirmation, run a script).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace teste {

class WebDriver {
  public:
    explicit WebDriver(int porta);

    // Starts `binario` (with automation enabled by its environment) and drives its view.
    // The failure text, or "" on success.
    std::string abrir_sessao(const std::string& binario);
    void fechar_sessao();

    // The elements that match a CSS selector or, when it starts with "/", an XPath.
    std::vector<std::string> buscar(const std::string& seletor);
    std::optional<std::string> primeiro(const std::string& seletor);
    // The failure text, or "" when the element was clicked.
    std::string clicar(const std::string& elemento);
    std::string texto(const std::string& elemento);
    // The text of the open confirmation, if any, accepted.
    std::optional<std::string> aceitar_confirmacao();
    // Runs `script` (a function body) in the page and returns its value.
    nlohmann::json executar(const std::string& script);

  private:
    nlohmann::json pedir(const std::string& metodo, const std::string& caminho,
                         const nlohmann::json& corpo = nlohmann::json::object());

    httplib::Client cliente_;
    std::string sessao_;
};

}  // namespace teste
