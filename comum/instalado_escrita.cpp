#include <cerrno>
#include <fstream>
#include <system_error>

#include "comum/instalado.h"

namespace nuvra {

namespace {

// A JSON string with the escapes of the pipe's line form.
std::string texto_json(const std::string& s) {
    return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string texto_atual_json(const Instalado& registro) {
    return "{\n  \"versao\": " + texto_json(registro.versao) +
           ",\n  \"exe\": " + texto_json(registro.exe) +
           ",\n  \"anterior\": " + (registro.anterior ? texto_json(*registro.anterior) : "null") +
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

Resultado<void> gravar_instalado(const std::filesystem::path& pasta_programa,
                                 const Instalado& registro) {
    const auto temporario = pasta_programa / "atual.json.tmp";
    const std::string texto = texto_atual_json(registro);
    {
        errno = 0;
        std::ofstream arquivo(temporario, std::ios::binary | std::ios::trunc);
        if (arquivo) arquivo.write(texto.data(), static_cast<std::streamsize>(texto.size()));
        if (arquivo) arquivo.close();
        // errno is the C library's on every system, not a code of the system's own.
        if (!arquivo)
            return falha(texto_erro_sistema(
                std::error_code(errno != 0 ? errno : EIO, std::generic_category())));
    }
    std::error_code ec;
    std::filesystem::rename(temporario, pasta_programa / "atual.json", ec);
    if (ec) return falha(texto_erro_sistema(ec));
    return {};
}

}  // namespace nuvra
