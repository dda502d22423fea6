/*
 * A small WebDriver client for a local driver. Every request goes through pedir, which adds the
 * session prefix once a session is open. It turns a missing reply, an unreadable body or a bare
 * bad status into a JSON object with an "error" key, so callers tell failure from success by the
 * shape of the value they get back. abrir_sessao has to succeed before the element, alert and
 * script calls, and fechar_sessao forgets the id.
 */
#include "webdriver.h"

namespace teste {

namespace {

// The W3C-defined property name under which the driver returns element references.
const char* const chave_elemento = "element-6066-11e4-a52e-4f735466cecf";

}  // namespace

WebDriver::WebDriver(int porta) : cliente_("127.0.0.1", porta) {
    // Reads wait up to 120 seconds before a request counts as having no answer.
    cliente_.set_read_timeout(120, 0);
}

nlohmann::json WebDriver::pedir(const std::string& metodo, const std::string& caminho,
                                const nlohmann::json& corpo) {
    // With no session, the path goes as given; with session "abc", "/elements" becomes
    // "/session/abc/elements".
    const std::string alvo = sessao_.empty() ? caminho : "/session/" + sessao_ + caminho;
    httplib::Result r = metodo == "GET" ? cliente_.Get(alvo)
                        : metodo == "DELETE"
                            ? cliente_.Delete(alvo)
                            : cliente_.Post(alvo, corpo.dump(), "application/json");
    if (!r) return {{"error", "sem resposta do WebDriver"}};
    auto resposta = nlohmann::json::parse(r->body, nullptr, false);
    if (!resposta.is_object() || !resposta.contains("value"))
        return {{"error", "resposta ilegível: " + r->body}};
    auto valor = resposta["value"];
    // A non-200 reply that carries the driver's own error object passes it through; only a bare
    // status becomes "status N".
    if (r->status != 200 && !(valor.is_object() && valor.contains("error")))
        return {{"error", "status " + std::to_string(r->status)}};
    return valor;
}

std::string WebDriver::abrir_sessao(const std::string& binario) {
    // Cleared first so that the POST goes to "/session" itself and not under an old id.
    sessao_.clear();
    nlohmann::json capacidades = {
        {"capabilities",
         {{"alwaysMatch",
           {{"webkitgtk:browserOptions",
             {{"binary", binario}, {"args", nlohmann::json::array()}}}}}}}};
    auto valor = pedir("POST", "/session", capacidades);
    // The dumped error text is never empty, so an empty string alone means success.
    if (!valor.is_object() || !valor.contains("sessionId")) return valor.dump();
    sessao_ = valor["sessionId"];
    return "";
}

void WebDriver::fechar_sessao() {
    // Without a session there is nothing to delete, so a second close sends no request.
    if (sessao_.empty()) return;
    pedir("DELETE", "");
    sessao_.clear();
}

std::vector<std::string> WebDriver::buscar(const std::string& seletor) {
    // A leading slash picks XPath: "//article" is XPath and "#recarregar" is CSS.
    const bool xpath = seletor.starts_with("/");
    auto valor = pedir("POST", "/elements",
                       {{"using", xpath ? "xpath" : "css selector"}, {"value", seletor}});
    std::vector<std::string> elementos;
    if (!valor.is_array()) return elementos;
    for (const auto& e : valor)
        elementos.push_back(e[chave_elemento]);
    return elementos;
}

std::optional<std::string> WebDriver::primeiro(const std::string& seletor) {
    auto elementos = buscar(seletor);
    if (elementos.empty()) return std::nullopt;
    return elementos.front();
}

std::string WebDriver::clicar(const std::string& elemento) {
    auto valor = pedir("POST", "/element/" + elemento + "/click");
    return valor.is_object() && valor.contains("error") ? valor.dump() : "";
}

std::string WebDriver::texto(const std::string& elemento) {
    auto valor = pedir("GET", "/element/" + elemento + "/text");
    return valor.is_string() ? valor.get<std::string>() : "";
}

std::optional<std::string> WebDriver::aceitar_confirmacao() {
    auto texto = pedir("GET", "/alert/text");
    // With no alert open the value is an error object, so nothing is accepted.
    if (!texto.is_string()) return std::nullopt;
    auto valor = pedir("POST", "/alert/accept");
    if (valor.is_object() && valor.contains("error")) return std::nullopt;
    return texto.get<std::string>();
}

nlohmann::json WebDriver::executar(const std::string& script) {
    return pedir("POST", "/execute/sync", {{"script", script}, {"args", nlohmann::json::array()}});
}

}  // namespace teste
