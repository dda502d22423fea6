#include "comum/instalado.h"

#include "comum/json_texto.h"

namespace nuvra {

namespace {

// A JSON string with the escapes of the pipe's line form.
std::string string_json(const std::string& s) {
    return texto_json(nlohmann::json(s));
}

}  // namespace

std::string texto_atual_json(const Instalado& registro) {
    return "{\n  \"versao\": " + string_json(registro.versao) +
           ",\n  \"exe\": " + string_json(registro.exe) +
           ",\n  \"anterior\": " + (registro.anterior ? string_json(*registro.anterior) : "null") +
           ",\n  \"fixada\": " + (registro.fixada ? "true" : "false") + "\n}";
}

nlohmann::json instalado_para_valor(const Instalado& registro) {
    return {{"versao", registro.versao},
            {"exe", registro.exe},
            {"anterior", registro.anterior ? nlohmann::json(*registro.anterior) : nullptr},
            {"fixada", registro.fixada}};
}

nlohmann::ordered_json escrever_instalado(const Instalado& registro) {
    nlohmann::ordered_json valor = nlohmann::ordered_json::object();
    valor["versao"] = registro.versao;
    valor["exe"] = registro.exe;
    valor["anterior"] =
        registro.anterior ? nlohmann::ordered_json(*registro.anterior) : nlohmann::ordered_json();
    valor["fixada"] = registro.fixada;
    return valor;
}

}  // namespace nuvra
